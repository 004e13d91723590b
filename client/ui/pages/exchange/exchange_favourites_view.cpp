/*
 * Shows the favourites store as a two-level tree and turns clicks and menu choices into calls on
 * that store or on the parent views object. populate_favourites() clears and refills the whole
 * tree, tagging folder and item rows under Qt::UserRole with a two-element list of kind and id.
 * The double-click and menu handlers read that tag back instead of the visible name, so its shape
 * must match on both sides. Edits go to the store alone and leave the rows as they are; the store
 * may be null, so the methods that need it check first.
 */
#include "client/ui/pages/exchange/exchange_favourites_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

#include "client/exchange/exchange_store.h"
#include "client/exchange/favourites_store.h"
#include "client/ui/dialogs/dialog_port.h"
#include "client/ui/pages/exchange/exchange_dialog_frame.h"
#include "client/ui/pages/exchange/exchange_look.h"
#include "client/ui/pages/exchange/exchange_views.h"
#include "client/ui/utf8_text.h"

namespace vardant::ui {

namespace {

// The first element of a row's tag: it tells the handlers whether the second is a folder's text id
// or an item's number.
const QString kFolder = "folder";
const QString kItem = "item";

// A menu entry's text from outside text: "&" stays literal instead of marking a mnemonic.
QString menu_text(const QString& text) {
    // replace() edits in place, so it works on a copy; "Ore & Gems" becomes "Ore && Gems", which
    // Qt draws with one ampersand.
    QString escaped = text;
    return escaped.replace("&", "&&");
}

}  // namespace

// The emoji takes two QChars, so with the space the prefix is 3 long, and that is what
// rename_folder() cuts off.
const QString ExchangeFavouritesView::FOLDER_PREFIX = QStringLiteral("\U0001F4C1 ");
const QString ExchangeFavouritesView::SEPARATOR_TEXT = QStringLiteral("── Unfiled ──");

ExchangeFavouritesView::ExchangeFavouritesView(ExchangeViews& views, QWidget* parent)
    : QWidget(parent), views_(views) {
    const ExchangeLook& look = views.look();
    QVBoxLayout* column = look.view_layout(this);

    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(look.toolbar_spacing);
    if (look.folder_button_style.isEmpty()) {
        add_folder_button = look.button("+ Folder", false, false, this);
    } else {
        add_folder_button = new QPushButton("+ Folder", this);
        add_folder_button->setCursor(Qt::PointingHandCursor);
        add_folder_button->setStyleSheet(look.folder_button_style);
    }
    toolbar->addWidget(add_folder_button);
    toolbar->addStretch(1);
    column->addLayout(toolbar);

    tree = new QTreeWidget(this);
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(true);
    tree->setStyleSheet(look.tree_style);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    column->addWidget(tree, 1);

    empty_label = ExchangeLook::note("No favourites yet.\nStar items in the order book to add them.",
                                     look.empty_label_style, this);
    empty_label->setWordWrap(true);
    empty_label->hide();
    column->addWidget(empty_label, 1);

    connect(add_folder_button, &QPushButton::clicked, this, [this] { on_add_folder(); });
    connect(tree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* row) { on_fav_double_clicked(row); });
    connect(tree, &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { on_fav_context_menu(pos); });
}

void ExchangeFavouritesView::populate_favourites() {
    // Deletes the old rows, so no QTreeWidgetItem pointer taken earlier may be used after this.
    tree->clear();
    exchange::FavouritesStore* favourites = views_.favourites();
    if (!favourites) {
        tree->hide();
        empty_label->show();
        return;
    }
    const ExchangeLook& look = views_.look();
    const auto folders = favourites->get_folders();
    const auto unfiled = favourites->get_root_item_ids();
    exchange::ExchangeStore* store = views_.store();
    // Names a row from the catalogue. Without a store, or when the catalogue has no name for it,
    // id 42 shows as "Item #42", so the favourite stays visible and can still be removed.
    const auto add_item = [&](QTreeWidgetItem* row, int64_t id) {
        QString name;
        if (store) {
            auto found = store->item_lookup().find(id);
            if (found != store->item_lookup().end()) name = qs(string_member(*found->second, "n"));
        }
        row->setText(0, name.isEmpty() ? QStringLiteral("Item #%1").arg(id) : name);
        row->setData(0, Qt::UserRole, QVariantList{kItem, qint64(id)});
        if (!look.fav_item_color.isEmpty()) row->setForeground(0, QColor(look.fav_item_color));
    };
    bool any_item = !unfiled.empty();
    for (const auto& folder : folders) {
        auto* row = new QTreeWidgetItem(tree);
        row->setText(0, FOLDER_PREFIX + qs(folder.name));
        row->setData(0, Qt::UserRole, QVariantList{kFolder, qs(folder.id)});
        QFont bold = row->font(0);
        bold.setBold(true);
        row->setFont(0, bold);
        row->setForeground(0, QColor(look.text));
        for (int64_t id : favourites->get_folder_item_ids(folder.id)) {
            add_item(new QTreeWidgetItem(row), id);
            any_item = true;
        }
        row->setExpanded(true);
    }
    if (!unfiled.empty()) {
        // The separator only parts folders from loose items; without folders the unfiled rows
        // stand alone. It has no flags and no tag, so it can't be selected and make_fav_menu() has
        // nothing to offer for it.
        if (!folders.empty()) {
            auto* separator = new QTreeWidgetItem(tree);
            separator->setText(0, SEPARATOR_TEXT);
            separator->setForeground(0, QColor(look.separator_color));
            separator->setFlags(Qt::NoItemFlags);
        }
        for (int64_t id : unfiled) add_item(new QTreeWidgetItem(tree), id);
    }
    // A folder without items still counts, so an empty folder keeps the tree on screen and its
    // menu within reach.
    const bool any = any_item || !folders.empty();
    tree->setVisible(any);
    empty_label->setVisible(!any);
}

void ExchangeFavouritesView::on_add_folder() {
    exchange::FavouritesStore* favourites = views_.favourites();
    if (!favourites) return;
    const auto name = views_.dialogs().get_text(this, "New Folder", "Folder name:", QString());
    // No answer and a name of blanks both end here; otherwise " Ores " is stored as "Ores".
    if (!name || name->trimmed().isEmpty()) return;
    favourites->create_folder(name->trimmed().toStdString());
}

void ExchangeFavouritesView::on_fav_double_clicked(QTreeWidgetItem* row) {
    if (!row) return;
    const QVariantList data = row->data(0, Qt::UserRole).toList();
    // Only item rows open the order book. A row without a tag gives an empty list, and the size
    // test keeps data[0] from being read then.
    if (data.size() == 2 && data[0].toString() == kItem) views_.view_order_book(data[1].toLongLong());
}

QMenu* ExchangeFavouritesView::make_fav_menu(QTreeWidgetItem* row) {
    exchange::FavouritesStore* favourites = views_.favourites();
    if (!row || !favourites) return nullptr;
    const QVariantList data = row->data(0, Qt::UserRole).toList();
    if (data.size() != 2) return nullptr;
    // Owned here until release() passes it to the caller, so an early exit while entries are added
    // doesn't leak it.
    auto menu = std::make_unique<QMenu>(tree);
    menu->setStyleSheet(views_.look().menu_style);
    if (data[0].toString() == kItem) {
        // The entries capture the id, not the row: refilling the tree deletes the rows, while the
        // id keeps its meaning.
        const int64_t id = data[1].toLongLong();
        connect(menu->addAction("View Order Book"), &QAction::triggered, this,
                [this, id] { views_.view_order_book(id); });
        connect(menu->addAction("Remove from Favourites"), &QAction::triggered, this,
                [favourites, id] { favourites->remove_favourite(id); });
        const auto folders = favourites->get_folders();
        if (!folders.empty()) {
            QMenu* move = menu->addMenu("Move to Folder");
            move->setStyleSheet(views_.look().menu_style);
            for (const auto& folder : folders) {
                // A copy of its own, because `folders` ends with this function while the entry
                // fires later.
                const std::string folder_id = folder.id;
                connect(move->addAction(menu_text(qs(folder.name))), &QAction::triggered, this,
                        [favourites, id, folder_id] { favourites->move_to_folder(id, folder_id); });
            }
        }
    } else {
        const QString folder_id = data[1].toString();
        const QString text = row->text(0);
        connect(menu->addAction("Rename"), &QAction::triggered, this,
                [this, folder_id, text] { rename_folder(folder_id, text); });
        connect(menu->addAction("Delete"), &QAction::triggered, this,
                [favourites, folder_id] { favourites->delete_folder(folder_id.toStdString(), true); });
    }
    return menu.release();
}

void ExchangeFavouritesView::rename_folder(const QString& folder_id, const QString& row_text) {
    exchange::FavouritesStore* favourites = views_.favourites();
    if (!favourites) return;
    // The row shows the prefix as well as the name, and the dialog should offer the bare name for
    // editing.
    const QString current =
        row_text.startsWith(FOLDER_PREFIX) ? row_text.mid(FOLDER_PREFIX.size()) : row_text;
    const auto name = views_.dialogs().get_text(this, "Rename Folder", "Folder name:", current);
    if (!name || name->trimmed().isEmpty()) return;
    favourites->rename_folder(folder_id.toStdString(), name->trimmed().toStdString());
}

void ExchangeFavouritesView::on_fav_context_menu(const QPoint& pos) {
    // Empty space gives a null row and so no menu. exec() blocks until the menu closes, and the
    // unique_ptr deletes it afterwards; the position comes in viewport coordinates and has to be
    // mapped to the screen.
    std::unique_ptr<QMenu> menu(make_fav_menu(tree->itemAt(pos)));
    if (menu) menu->exec(tree->viewport()->mapToGlobal(pos));
}

}  // namespace vardant::ui
