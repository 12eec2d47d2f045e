#pragma once
// The page display of the notice pane and the bulletin window: a widget that shows a web page and
// says when the page has loaded, failed to load, or changed its title. The program makes it over
// the embedded browser; tests over a simple viewer.
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace sorvel {

class IPageView {
public:
    virtual ~IPageView() = default;
    // The widget showing the page; a child of the parent it was made with.
    virtual QWidget* Widget() = 0;
    // Starts loading; returns at once.
    virtual void Navigate(const std::string& url) = 0;

    // The top-level page has loaded; or it failed to (then only OnNavigateError).
    std::function<void()> OnDocumentComplete;
    std::function<void()> OnNavigateError;
    std::function<void(const std::string& title)> OnTitleChange;
};

// How a window makes its page display: dialogs a page asks for closed at once, script errors
// hidden, no borders, scroll bars or context menus; an empty maker (or a null result) means the
// program has no page display, and pages then never load.
using TPageViewMaker = std::function<std::unique_ptr<IPageView>(QWidget* parent)>;

}  // namespace sorvel
