#pragma once
// What the dialog tests share: a program folder with the shipped language files, a way to act
// inside a modal dialog's own loop, and screenshots for a person to look at.
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <string>

#include "foundation/GlobalUnit.h"
#include "foundation/LanguageU.h"
#include "foundation/LanguageUQt.h"
#include "support/TempDir.h"

namespace sorvel::test {

// AppPath on a fresh folder holding the shipped Language/ files, in the given language.
class ProgramFolder {
public:
    explicit ProgramFolder(const std::string& language = "eng")
    {
        std::filesystem::copy(std::filesystem::path(SORVEL_SHIPPED_DATA) / "Language",
                              dir.File("Language"));
        SetAppPathForTesting(dir.Path());
        SetLanguage(language);
    }
    ~ProgramFolder() { SetLanguage("eng"); }

    static void SetLanguage(const std::string& language)
    {
        CurrentLanguage = language;
        for (size_t i = 0; i < UIStr.size(); ++i) UIStr[i] = UIStrDefaults[i];
        LoadLanguageStrings();
        InstallQtTranslations(language);
    }
    std::string UserIni() const { return dir.File("User.ini"); }

    TempDir dir;
};

// Runs act on the modal dialog as soon as one is showing (from inside its loop).
inline void WhenModal(std::function<void(QWidget*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act = std::move(act)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        act(modal);
    });
    timer->start();
}

// With SORVEL_SHOTS set, the window is saved there as <name>.png.
inline void Screenshot(QWidget& window, const std::string& name)
{
    const char* folder = std::getenv("SORVEL_SHOTS");
    if (!folder || !*folder) return;
    QDir().mkpath(folder);
    window.grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
}

}  // namespace sorvel::test
