#include "foundation/LanguageUQt.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolTip>
#include <QTranslator>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <memory>

#include "foundation/LanguageU.h"

namespace sorvel {

namespace {

class Translator {
public:
    Translator(const TLanguageFile& file, std::string section)
        : file_(file), section_(std::move(section))
    {
    }

    // The value of key, or an empty string.
    QString Value(const QString& key) const
    {
        return QString::fromStdString(file_.Value(section_, key.toStdString()));
    }

    QString Indexed(const QString& name, const char* kind, int i) const
    {
        return Value(name + kind + QString::number(i));
    }

    // Sets a text that was not empty to the value of key when that is not empty.
    template <typename Get, typename Set>
    void Replace(const QString& key, Get get, Set set) const
    {
        if (get().isEmpty()) return;
        if (const QString v = Value(key); !v.isEmpty()) set(v);
    }

    void Apply(QObject* o) const;

private:
    const TLanguageFile& file_;
    std::string section_;
};

QTabWidget* TabWidgetOfPage(QWidget* page)
{
    auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
    return stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
}

void Translator::Apply(QObject* o) const
{
    const QString n = o->objectName();
    if (auto* a = qobject_cast<QAction*>(o)) {
        Replace(
            n, [a] { return a->text(); }, [a](const QString& v) { a->setText(v); });
        Replace(
            n + ".Hint", [a] { return a->statusTip(); },
            [a](const QString& v) { a->setStatusTip(v); });
    } else if (auto* m = qobject_cast<QMenu*>(o)) {
        Replace(
            n, [m] { return m->title(); }, [m](const QString& v) { m->setTitle(v); });
        QAction* a = m->menuAction();
        Replace(
            n + ".Hint", [a] { return a->statusTip(); },
            [a](const QString& v) { a->setStatusTip(v); });
    } else if (auto* l = qobject_cast<QLabel*>(o)) {
        Replace(
            n, [l] { return l->text(); }, [l](const QString& v) { l->setText(v); });
    } else if (auto* b = qobject_cast<QAbstractButton*>(o)) {
        Replace(
            n, [b] { return b->text(); }, [b](const QString& v) { b->setText(v); });
    } else if (auto* g = qobject_cast<QGroupBox*>(o)) {
        Replace(
            n, [g] { return g->title(); }, [g](const QString& v) { g->setTitle(v); });
    } else if (auto* e = qobject_cast<QLineEdit*>(o)) {
        Replace(
            n, [e] { return e->text(); }, [e](const QString& v) { e->setText(v); });
    } else if (auto* c = qobject_cast<QComboBox*>(o)) {
        // Renaming the current item would also replace what was typed into an editable box.
        const QString editText = c->currentText();
        for (int i = 0; i < c->count(); ++i)
            if (const QString v = Indexed(n, ".Item", i); !v.isEmpty()) c->setItemText(i, v);
        if (c->isEditable()) c->setEditText(editText);
    } else if (auto* lw = qobject_cast<QListWidget*>(o)) {
        for (int i = 0; i < lw->count(); ++i)
            if (const QString v = Indexed(n, ".Item", i); !v.isEmpty()) lw->item(i)->setText(v);
    } else if (auto* t = qobject_cast<QTreeWidget*>(o)) {
        for (int i = 0; i < t->columnCount(); ++i)
            if (const QString v = Indexed(n, ".Col", i); !v.isEmpty())
                t->headerItem()->setText(i, v);
        for (int i = 0; i < t->topLevelItemCount(); ++i)
            if (const QString v = Indexed(n, ".Item", i); !v.isEmpty())
                t->topLevelItem(i)->setText(0, v);
    } else if (auto* d = qobject_cast<QFileDialog*>(o)) {
        Replace(
            n, [d] { return d->windowTitle(); }, [d](const QString& v) { d->setWindowTitle(v); });
        if (!d->nameFilters().isEmpty())
            if (const QString v = Value(n + ".Filter"); !v.isEmpty())
                d->setNameFilters(FilterToQt(v.toStdString()));
    } else if (auto* page = qobject_cast<QWidget*>(o)) {
        if (QTabWidget* tabs = TabWidgetOfPage(page)) {
            const int index = tabs->indexOf(page);
            Replace(
                n, [&] { return tabs->tabText(index); },
                [&](const QString& v) { tabs->setTabText(index, v); });
        }
    }
}

// A window of its own (a dialog made with this form as parent) is another form with its own
// section; menus and file dialogs are windows too, yet belong to the form that holds them.
bool IsOtherForm(QObject* o)
{
    auto* w = qobject_cast<QWidget*>(o);
    return w != nullptr && w->isWindow() && !qobject_cast<QMenu*>(w) &&
           !qobject_cast<QFileDialog*>(w);
}

// Children in creation order, depth first; the insides of a file dialog are Qt's own, not ours.
void Visit(QObject* parent, const Translator& translator)
{
    for (QObject* child : parent->children()) {
        if (IsOtherForm(child)) continue;
        if (!child->objectName().isEmpty()) translator.Apply(child);
        if (!qobject_cast<QFileDialog*>(child)) Visit(child, translator);
    }
}

void ApplyFont(QWidget* form, const TLanguageFont& font)
{
    const QFont hint = QToolTip::font();
    QFont f = form->font();
    f.setFamily(font.Name ? QString::fromStdString(*font.Name) : hint.family());
    const int size = font.Size.value_or(hint.pointSize());
    if (size > 0) f.setPointSize(size);
    form->setFont(f);
}

}  // namespace

bool ApplyLanguage(QWidget* form)
{
    if (form == nullptr) return false;
    try {
        const TLanguageFile file = TLanguageFile::Current();
        ApplyFont(form, file.Font());
        const std::string section = form->objectName().toStdString();
        const Translator translator(file, section);
        if (const QString caption = translator.Value(form->objectName()); !caption.isEmpty())
            form->setWindowTitle(caption);
        Visit(form, translator);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

QString FormText(const QWidget* form, std::string_view key, const char* englishText)
{
    const std::string section = form ? form->objectName().toStdString() : std::string();
    return QString::fromStdString(WindowText(section, key, englishText));
}

QLocale LocaleOfLanguage(std::string_view languageCode)
{
    if (languageCode == "chs") return QLocale(QLocale::Chinese, QLocale::China);
    if (languageCode == "cht") return QLocale(QLocale::Chinese, QLocale::Taiwan);
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

namespace {

// Qt's file dialog names folders in a context its translations lack, and writes sizes and dates
// in the system's locale whatever the program's language: all three are put right in every file
// dialog.
class TFileListInLanguage final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files) return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        // In kilobytes, as file managers show them: Qt names smaller units in English only.
        if (index.column() == kSizeColumn && !files->isDir(source))
            return QLocale().toString((files->size(source) + 1023) / 1024) + " KB";
        if (index.column() == kTypeColumn && files->isDir(source))
            return QCoreApplication::translate("QFileDialog", "Folder");
        // The language's date; hours and minutes as digits, which every language reads.
        if (index.column() == kDateColumn) {
            const QDateTime modified = files->lastModified(source);
            return QLocale().toString(modified.date(), QLocale::ShortFormat) + " " +
                   modified.time().toString("HH:mm");
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    static constexpr int kSizeColumn = 1, kTypeColumn = 2, kDateColumn = 3;
};

// The detail view's columns after the name and the side bar as wide as what they show in the
// language (a type such as "纯文本文档", a date with its time, a folder's name); what the user
// widened stays.
void FitFileDialogColumns(QFileDialog* dialog)
{
    if (auto* tree = dialog->findChild<QTreeView*>("treeView")) {
        QHeaderView* header = tree->header();
        const QAbstractItemView* view = tree;  // where the width its rows want is public
        for (int c = 1; c < header->count(); ++c)
            if (!header->isSectionHidden(c))
                header->resizeSection(c,
                                      std::max({header->sectionSize(c), header->sectionSizeHint(c),
                                                view->sizeHintForColumn(c)}));
        // The name gives up what the others took, down to a third of the view: no scrolling
        // sideways to see a date.
        const int room = tree->viewport()->width();
        if (const int excess = header->length() - room; excess > 0)
            header->resizeSection(0, std::max(header->sectionSize(0) - excess, room / 3));
    }
    auto* sidebar = dialog->findChild<QListView*>("sidebar");
    auto* splitter = dialog->findChild<QSplitter*>("splitter");
    if (!sidebar || !splitter || splitter->count() < 2) return;
    QList<int> sizes = splitter->sizes();
    // The widest entry, and the frame and scroll bar around them.
    const int needed =
        sidebar->sizeHintForColumn(0) + sidebar->width() - sidebar->viewport()->width();
    if (sizes[0] >= needed) return;
    sizes[1] = std::max(0, sizes[1] - (needed - sizes[0]));
    sizes[0] = needed;
    splitter->setSizes(sizes);
}

// Fitted when the dialog shows and again whenever a folder's entries have come in.
void FitFileDialogColumnsWhenLoaded(QFileDialog* dialog)
{
    const auto fit = [dialog] {
        QTimer::singleShot(0, dialog, [dialog] { FitFileDialogColumns(dialog); });
    };
    if (auto* files = dialog->findChild<QFileSystemModel*>())
        QObject::connect(files, &QFileSystemModel::directoryLoaded, dialog, fit);
    fit();
}

class TFileDialogLanguage final : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* event) override
    {
        auto* dialog = event->type() == QEvent::Show ? qobject_cast<QFileDialog*>(o) : nullptr;
        if (dialog && !dialog->proxyModel()) {
            dialog->setProxyModel(new TFileListInLanguage(dialog));
            FitFileDialogColumnsWhenLoaded(dialog);
        }
        return false;
    }
};

}  // namespace

void InstallQtTranslations(std::string_view languageCode)
{
    static std::unique_ptr<QTranslator> installed;
    static TFileDialogLanguage* fileDialogs = nullptr;
    if (!fileDialogs && qApp) {
        fileDialogs = new TFileDialogLanguage;
        fileDialogs->setParent(qApp);
        qApp->installEventFilter(fileDialogs);
    }
    if (installed) QCoreApplication::removeTranslator(installed.get());
    installed.reset();
    const QLocale locale = LocaleOfLanguage(languageCode);
    // Dates, numbers and lists the program and Qt's windows show.
    QLocale::setDefault(locale);
    if (locale.language() == QLocale::English) return;  // Qt's own texts are English
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, "qtbase", "_",
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    QCoreApplication::installTranslator(translator.get());
    installed = std::move(translator);
}

QStringList FilterToQt(std::string_view filter)
{
    const QString text = QString::fromUtf8(filter.data(), static_cast<qsizetype>(filter.size()));
    if (!text.contains('|')) return text.split(";;", Qt::SkipEmptyParts);
    const QStringList parts = text.split('|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = parts[i + 1].split(';', Qt::SkipEmptyParts).join(' ');
        const QString& description = parts[i];
        // A description that already shows its patterns is kept as it is.
        if (description.contains("(" + patterns + ")"))
            filters << description;
        else
            filters << description + " (" + patterns + ")";
    }
    return filters;
}

}  // namespace sorvel
