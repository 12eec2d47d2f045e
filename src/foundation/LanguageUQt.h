#pragma once
// Translating a window from its section of the current language file. The window's objectName
// names the section; each child found by objectName takes its texts from keys of that name:
//   QAction               text (when not empty) := N, status tip (when not empty) := N.Hint
//   QMenu                 title (when not empty) := N, status tip (when not empty) := N.Hint
//   QLabel, QAbstractButton (push, tool, check, radio), QLineEdit: text := N (when not empty)
//   QGroupBox             title := N (when not empty)
//   a QTabWidget page     its tab text := N (when not empty)
//   QComboBox, QListWidget  item i := N.Item<i>
//   QTreeWidget           header column i := N.Col<i>, then top-level item i := N.Item<i>
//   QFileDialog           title := N (when not empty), name filters := N.Filter (when it had any)
// An empty or missing value never changes anything; a text that was empty stays empty.
// A child window other than a menu or a file dialog is another form and is left to its own call.
#include <QLocale>
#include <QString>
#include <QStringList>
#include <string_view>

class QWidget;

namespace sorvel {

// Also sets the window's font from [Font] (missing values from the system's tool-tip font).
// False for a null window, or when translating failed part-way.
bool ApplyLanguage(QWidget* form);

// [form's section] key of the current language file; englishText when the file has no such text.
// For the texts a window fetches when it needs them (a file dialog's title and filter).
QString FormText(const QWidget* form, std::string_view key, const char* englishText);

// The locale a language file's code stands for (chs zh_CN, cht zh_TW, others English): the order
// names sort in and the catalogue of Qt's own texts.
QLocale LocaleOfLanguage(std::string_view languageCode);

// Qt's own texts (standard buttons, the file dialog) in the language with this code, from the
// system's Qt translations; English where there are none for it.
void InstallQtTranslations(std::string_view languageCode);

// "Text Files|*.txt;*.log|All|*.*" as Qt name filters: "Text Files (*.txt *.log)", "All (*.*)".
// A text without "|" is taken as Qt filters separated by ";;".
QStringList FilterToQt(std::string_view filter);

}  // namespace sorvel
