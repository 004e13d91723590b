#include "client/ui/pages/placeholder_page.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vardant::ui {

PlaceholderPage::PlaceholderPage(const QString& page_name, QWidget* parent) : PageBase(parent) {
    setObjectName(QStringLiteral("placeholderPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(8);

    auto* header = new QLabel(this);
    header->setObjectName(QStringLiteral("pageHeader"));
    header->setTextFormat(Qt::PlainText);
    // The sheet gives the header a box, and a label with a box indents its
    // text by default; the two lines start at the same x.
    header->setIndent(0);
    header->setText(page_name);
    layout->addWidget(header);

    auto* note = new QLabel(this);
    note->setObjectName(QStringLiteral("mutedText"));
    note->setTextFormat(Qt::PlainText);
    note->setText(QStringLiteral("Not available in this build yet."));
    layout->addWidget(note);
    layout->addStretch(1);
}

}  // namespace vardant::ui
