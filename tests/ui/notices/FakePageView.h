#pragma once
// A page display for tests: shows a local HTML file in a text browser and reports, from the event
// loop as a browser would, the page's title and its load or its failure.
#include <QFile>
#include <QPointer>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>

#include "ui/notices/PageView.h"

namespace sorvel::test {

class FakePageView final : public IPageView {
public:
    explicit FakePageView(QWidget* parent) : view_(new QTextBrowser(parent))
    {
        view_->setFrameShape(QFrame::NoFrame);
        view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    ~FakePageView() override { delete view_; }
    QWidget* Widget() override { return view_; }
    void Navigate(const std::string& url) override
    {
        QFile file(QUrl(QString::fromStdString(url)).toLocalFile());
        const bool ok = file.open(QIODevice::ReadOnly);
        if (ok) view_->setHtml(QString::fromUtf8(file.readAll()));
        QTimer::singleShot(20, view_, [this, ok] {
            if (!ok) {
                if (OnNavigateError) OnNavigateError();
                return;
            }
            if (OnTitleChange) OnTitleChange(view_->documentTitle().toStdString());
            if (OnDocumentComplete) OnDocumentComplete();
        });
    }

private:
    QPointer<QTextBrowser> view_;
};

inline TPageViewMaker FakePages()
{
    return [](QWidget* parent) -> std::unique_ptr<IPageView> {
        return std::make_unique<FakePageView>(parent);
    };
}

}  // namespace sorvel::test
