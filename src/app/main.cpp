// Tarvik: a serial-line tester. One window; the program ends when it closes.

#include "MonitorFrm/MonitorForm.h"
#include "app/TarvikApplication.h"

int main(int argc, char** argv) {
    tarvik::TApplication application(argc, argv);
    try {
        tarvik::TMonitorFormEnvironment environment = tarvik::DefaultMonitorFormEnvironment();
        environment.dialogs = application.Dialogs();
        tarvik::TMonitorForm form(std::move(environment));
        form.show();
        application.exec();
    } catch (...) {
        application.ShowException(std::current_exception());
    }
    return 0;
}
