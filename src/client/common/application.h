#pragma once
// The application object. It is also the general error display: an exception
// that escapes an event handler (or a background task's worker part, raised
// again on the UI thread) is shown as its own text in a message box under the
// application title, and the program goes on with the next event. It loads Qt's
// own Turkish translations, so that standard dialogs and buttons are Turkish.
#include <QApplication>
#include <exception>

namespace orvel {

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int &argc, char **argv);
    bool notify(QObject *alici, QEvent *olay) override;
};

// Large buffers (an answer's body, the columns of a big table) get their own
// memory mapping, so that freeing them gives the memory back at once; in the
// allocator's heaps it would stay with the process. Called before anything else.
void BellekAyarla();

// Shows an exception the way the general error display does. A ProgramExit
// (the program-end hook of tests) is not an error and shows nothing.
void GenelHataGoster(std::exception_ptr hata);

// The text the general error display shows for an exception.
QString HataMetni(std::exception_ptr hata);

}  // namespace orvel
