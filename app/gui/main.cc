// lexicard-builder: the graphical application.
#include <QApplication>

#include "app/gui/dialogs.h"
#include "app/gui/dictionary_window.h"
#include "app/gui/gui_services.h"
#include "app/jobs/operations_driver.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lexicard Database Builder"));
    QApplication::setWindowIcon(lexicard::gui::ApplicationIcon());
    int result = 0;
    // A file named on the command line (as a file manager passes it) opens
    // in a dictionary window alone.
    const QStringList arguments = QApplication::arguments();
    // The first argument is the program's own name, so a file was named only if there are two or
    // more; further ones are ignored.
    if (arguments.size() > 1) {
        // If no window opens, the event loop is not started and the exit code is 1.
        result = lexicard::gui::DictionaryWindow::Open(arguments.at(1)) != nullptr
                     ? QApplication::exec()
                     : 1;
        return result;
    }
    {
        // Declared first so that it outlives the services, which keep a reference to it. The block
        // destroys all three before the QApplication goes.
        lexicard::gui::CMainDlg main;
        lexicard::gui::GuiServices services(main);
        lexicard::OperationsDriver driver(services);
        main.onOk = [&driver] { driver.OnOk(); };
        main.onMake = [&driver] { driver.MakeDictionary(); };
        main.onNew = [&driver](const lexicard::NewDictionaryFields& f) { driver.NewDictionary(f); };
        lexicard::gui::OpenChosenDictionaries(main);
        result = lexicard::gui::RunMainLoop(main);
    }
    return result;
}
