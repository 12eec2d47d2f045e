#pragma once
// The main window's info bar (pbInfoBar) with its notice pane: a picture notice is drawn at its
// top-left corner; a page notice loads in the pane, which waits parked below the bar (out of
// sight) until the page has loaded and is then moved into the bar. Hidden until a notice shows.
#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "ui/notices/PageView.h"

namespace sorvel {

class TInfoBar : public QWidget {
public:
    explicit TInfoBar(TPageViewMaker makePage, QWidget* parent = nullptr);
    ~TInfoBar() override;

    // The pane, made on first use (false when there is no page display), navigated.
    bool NavigatePane(const std::string& url);
    bool PaneExists() const { return pane_ != nullptr; }
    bool PaneInPlace() const;
    void ParkPane();
    void MovePaneIntoPlace();
    // Loads the picture (JPEG or any format the file is); the pane is parked. False when the file
    // could not be loaded.
    bool ShowPicture(const std::string& file);
    bool HasPicture() const { return !NoticePicture.isNull(); }

    QImage NoticePicture;
    std::function<void()> OnDocumentComplete;
    std::function<void()> OnNavigateError;
    std::function<void()> OnClick;  // pbInfoBarClick

protected:
    void paintEvent(QPaintEvent* event) override;  // pbInfoBarPaint
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateNoticePane();

    TPageViewMaker makePage_;
    std::unique_ptr<IPageView> pane_;
};

}  // namespace sorvel
