// Sorvel: program start.
#include <QMainWindow>

#include "platform/Application.h"

int main(int argc, char** argv)
{
    sorvel::Application app(argc, argv);
    app.setApplicationName("Sorvel");
    QMainWindow window;
    window.setWindowTitle("Sorvel");
    window.resize(400, 120);
    window.show();
    return app.exec();
}
