// vardant-table-demo: a window with generated rows in a FancyTable, for
// trying the table by hand and for the test under a real X server.
//   --rows N --cols N --threshold N
//   --print-geometry  "geometry <name> x,y,w,h" in global pixels for the body
//                     viewport, the header cells, their indicators, the filter
//                     boxes and the "⚙" button, then "geometry done"
//   --print-signals   one line per sort_changed, row_clicked, row_activated,
//                     and "count <text>" whenever the count label changes
#include <CLI/CLI.hpp>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <cstdio>
#include <string>
#include <vector>

#include "client/ui/guarded_application.h"
#include "client/ui/theme.h"
#include "client/ui/theme_style.h"
#include "client/ui/widgets/column_config_dialog.h"
#include "client/ui/widgets/fancy_header_cell.h"
#include "client/ui/widgets/fancy_table.h"
#include "tests/support/ui/table_rows.h"

namespace {

using vardant::ui::FancyTable;

// Flushes after each line because stdout to a pipe is usually block-buffered, and a program
// reading the output needs each line as it happens.
void print_line(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void print_geometry(const QString& name, const QWidget* widget) {
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    print_line(QStringLiteral("geometry %1 %2,%3,%4,%5")
                   .arg(name)
                   .arg(origin.x())
                   .arg(origin.y())
                   .arg(widget->width())
                   .arg(widget->height()));
}

// Expects a table that is already on screen and laid out, since the positions are global. Keys
// come from the active columns, so hidden ones are not named.
void print_table_geometry(const FancyTable& table) {
    print_geometry(QStringLiteral("body"), table.body()->viewport());
    const auto keys = table.get_active_column_keys();
    for (const auto* cell : table.header_cells()) {
        // The key is looked up by the cell's own column number, not by its place in the list, so
        // the names stay right whatever order the cells are returned in.
        const QString key = QString::fromStdString(keys[static_cast<size_t>(cell->column())]);
        print_geometry(QStringLiteral("header:") + key, cell);
        print_geometry(QStringLiteral("indicator:") + key, cell->indicator());
    }
    // Bounded by both lists, so a differing number of boxes and keys never reads past either end.
    for (size_t c = 0; c < table.filter_boxes().size() && c < keys.size(); ++c) {
        print_geometry(QStringLiteral("filter:") + QString::fromStdString(keys[c]), table.filter_boxes()[c]);
    }
    print_geometry(QStringLiteral("config_button"), table.config_button());
    // Printed last, so a reader knows that no more rectangles follow.
    print_line(QStringLiteral("geometry done"));
}

}  // namespace

int main(int argc, char** argv) {
    int rows = 20000;
    int cols = 20;
    int threshold = vardant::ui::COMPACT_COLUMN_COUNT;
    bool want_geometry = false;
    bool want_signals = false;
    CLI::App cli{"FancyTable demo"};
    cli.add_option("--rows", rows, "generated rows")->check(CLI::NonNegativeNumber);
    // The parser refuses values outside 1 to 200, so 0 or 201 ends the program before any window
    // is made.
    cli.add_option("--cols", cols, "generated columns")->check(CLI::Range(1, 200));
    cli.add_option("--threshold", threshold, "columns kept in compact mode")->check(CLI::NonNegativeNumber);
    cli.add_flag("--print-geometry", want_geometry, "print the table's geometry once it shows");
    cli.add_flag("--print-signals", want_signals, "print the table's signals and count changes");
    CLI11_PARSE(cli, argc, argv);

    vardant::ui::GuardedApplication app(argc, argv);
    vardant::ui::theme::apply_application_look();

    const auto data = vardant::test::generate_table_items(rows, cols);
    QWidget window;
    window.setWindowTitle(QStringLiteral("FancyTable demo"));
    window.resize(1300, 800);
    auto* layout = new QVBoxLayout(&window);
    vardant::ui::FancyTableOptions options;
    options.compact_threshold = threshold;
    // The window is the parent and deletes the table, so no delete is needed here.
    auto* table = new FancyTable(data.columns, options, &window);
    layout->addWidget(table);
    table->set_data(data.items);

    // Keys of the columns now shown, in display order. All of them at first; the handler below
    // replaces the list after each accepted change.
    std::vector<std::string> chosen;
    for (const auto& column : data.columns) chosen.push_back(column.key);
    // Captures by reference, which holds because data, chosen and window live in main until the
    // event loop has returned.
    QObject::connect(table->config_button(), &QPushButton::clicked, table, [&] {
        std::vector<vardant::ui::ColumnChoice> choices;
        // Offers the full column set rather than the chosen one, so a column hidden earlier can be
        // brought back.
        for (const auto& column : data.columns) choices.push_back({column.key, column.header});
        vardant::ui::ColumnConfigDialog dialog(choices, chosen, &window);
        // A cancelled dialog or an unchanged selection leaves the table as it is, without loading
        // the rows again.
        if (dialog.exec() != QDialog::Accepted || dialog.selected_keys() == chosen) return;
        chosen = dialog.selected_keys();
        std::vector<vardant::ui::ColumnDef> columns;
        // The outer loop runs over the chosen keys, so the new columns follow the user's order and
        // not the generated one. Choosing c, then a, out of a, b, c gives the columns c, a.
        for (const auto& key : chosen) {
            for (const auto& column : data.columns) {
                if (column.key == key) columns.push_back(column);
            }
        }
        // The columns are replaced first and the full rows are then handed over again, the same
        // order as at startup.
        table->set_columns(columns);
        table->set_data(data.items);
    });

    if (want_signals) {
        QObject::connect(table, &FancyTable::sort_changed, [](const QString& key, const QString& direction) {
            print_line(QStringLiteral("sort_changed %1 %2").arg(key, direction));
        });
        QObject::connect(table, &FancyTable::row_clicked, [](const vardant::Json&, int index) {
            print_line(QStringLiteral("row_clicked %1").arg(index));
        });
        QObject::connect(table, &FancyTable::row_activated, [](const vardant::Json&, int index) {
            print_line(QStringLiteral("row_activated %1").arg(index));
        });
        // The label has no change signal; a developer program may look often.
        auto* watch = new QTimer(&window);
        // Shared so that the last text lives on in the timer's handler after this block ends. It
        // starts empty, so an empty label prints nothing and the first real text counts as a
        // change.
        auto last = std::make_shared<QString>();
        QObject::connect(watch, &QTimer::timeout, [table, last] {
            const QString text = table->count_label()->text();
            if (text == *last) return;
            *last = text;
            print_line(QStringLiteral("count ") + text);
        });
        // Looks every 20 ms, so a text that comes and goes between two ticks is not reported.
        watch->start(20);
    }

    window.show();
    if (want_geometry) {
        // Once the window is on screen and the table has laid out its rows.
        auto* wait = new QTimer(&window);
        QObject::connect(wait, &QTimer::timeout, [&window, table, wait] {
            const QWindow* handle = window.windowHandle();
            // The native handle is null until the window has been created, and exposure can come
            // later still. Each tick that finds a condition unmet just returns and leaves the next
            // one to try again.
            if (handle == nullptr || !handle->isExposed() || table->header_cells().empty()) return;
            // Stopping the timer before printing makes this a one-time report; later moves or
            // column changes are not printed.
            wait->stop();
            print_table_geometry(*table);
        });
        // The ticks arrive only once the event loop below is running.
        wait->start(20);
    }
    return app.exec();
}
