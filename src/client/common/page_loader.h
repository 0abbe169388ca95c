#pragma once
#include <QObject>
#include <functional>

class QWidget;

namespace orvel {

// The load pattern of a page: the busy indicator is shown, the page's control
// disabled and its view detached from the dataset while a worker refills it;
// then the view is reattached, the control enabled, the indicator hidden, and a
// connection failure reported with the shared message dialog.
//
// Two loads of one page never fill its dataset at the same time: a load asked
// for while one runs is queued and starts right after the running one has
// finished. Only the latest queued request is kept, since it supersedes the
// earlier ones (each load replaces the whole dataset).
class PageLoader : public QObject {
    Q_OBJECT
public:
    struct Parcalar {
        QWidget *mesgul = nullptr;    // busy indicator
        QWidget *denetim = nullptr;   // the grid or the search box, disabled while loading
        std::function<void()> ayir;   // detach the view from its dataset (update mode)
        std::function<void()> bagla;  // reattach it (end update mode)
    };

    explicit PageLoader(Parcalar parcalar, QObject *ebeveyn = nullptr);

    // `yukleyici` is the worker part: it returns true when the connection
    // could not be opened (the failure flag). `sonra` is the page's own UI work
    // after the view is back (column widths and the like).
    void Yukle(std::function<bool()> yukleyici, std::function<void()> sonra = {});

    // The control disabled while a load runs.
    void setDenetim(QWidget *denetim) { parcalar_.denetim = denetim; }

    bool calisiyor() const { return calisiyor_; }
    bool bekleyenVar() const { return static_cast<bool>(bekleyen_.yukleyici); }

signals:
    void bitti(bool hata);  // after the UI part, before a queued load starts

private:
    struct Istek {
        std::function<bool()> yukleyici;
        std::function<void()> sonra;
    };
    void baslat(Istek istek);

    Parcalar parcalar_;
    bool calisiyor_ = false;
    Istek bekleyen_;
};

}  // namespace orvel
