/*
 * Writes one static HTML page for a run: a table that links to the shots, then a section with the
 * picture of each. Both parts walk the same list in the same order, and the shot's name ties them
 * together as link target, section id and picture file name.
 */
#include "tools/screenshots/index_page.h"

#include "tools/screenshots/shot_table.h"

#include <QString>

#include <fstream>

namespace vardant::tools {

namespace {

// Turns &, <, > and double quotes into entities, so the result fits both element text and the
// double-quoted attributes below: a<b becomes a&lt;b.
std::string escaped(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped().toStdString();
}

}  // namespace

void write_index_page(const std::filesystem::path& out, const std::vector<const Shot*>& shots,
                      const std::string& given_fixtures) {
    // Replaces an earlier index. The stream does not create folders, so the output folder must
    // exist by now.
    std::ofstream page(out / "index.html");
    page << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Vardant screenshots</title>\n"
            "<style>body{background:#202020;color:#ddd;font-family:sans-serif}"
            "section{margin:0 0 32px}h2{font-size:15px;margin:0}p{margin:2px 0 6px;color:#aaa}"
            "img{display:block;border:1px solid #555}td,th{padding:0 12px 0 0;text-align:left}"
            "a{color:#60b0ff}</style></head><body>\n<h1>"
         << shots.size() << " shots</h1>\n<table><tr><th>Shot</th><th>View</th><th>Fixture</th></tr>\n";
    // A folder given for the run wins over the shot's own, which is shown relative to
    // tests/fixtures.
    const auto fixture_of = [&](const Shot& shot) {
        return escaped(given_fixtures.empty() ? "tests/fixtures/" + shot.fixture : given_fixtures);
    };
    for (const Shot* shot : shots) {
        const std::string name = escaped(shot->name);
        page << "<tr><td><a href=\"#" << name << "\">" << name << "</a></td><td>" << escaped(shot->view)
             << "</td><td>" << fixture_of(*shot) << "</td></tr>\n";
    }
    page << "</table>\n";
    // A shot named x gets id "x", the target of the table's "#x", and shows x.png from the folder
    // of the page itself.
    for (const Shot* shot : shots) {
        const std::string name = escaped(shot->name);
        page << "<section id=\"" << name << "\"><h2>" << name << "</h2><p>" << escaped(shot->view) << " · "
             << fixture_of(*shot) << "</p><img src=\"" << name << ".png\" alt=\"" << name
             << "\"></section>\n";
    }
    page << "</body></html>\n";
}

}  // namespace vardant::tools
