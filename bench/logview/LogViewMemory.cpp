// Resident memory of the view over a 100 MiB log, received in 5 KiB chunks, in
// each display mode and after saving it, against the idle size of the same
// process. Run it under /usr/bin/time -v to see the peak.

#include <cstdio>
#include <fstream>

#include "LogViewBenchSupport.h"
#include "logformat/LogWriter.h"

int main(int argc, char** argv) {
    using namespace tarvik;
    const auto app = bench::MakeApplication(argc, argv);
    ReceiveLog log;
    const auto view = bench::MakeView(log);
    view->SetMode(dmText);  // loads the code page table, as a switch to text mode would
    view->SetMode(dmHex);
    QApplication::processEvents();
    const std::size_t idle = bench::ResidentBytes();
    const std::size_t logBytes = std::size_t{100} << 20;
    bench::Receive(log, view.get(), logBytes);
    QApplication::processEvents();
    std::printf("idle RSS            %8.1f MiB\n", static_cast<double>(idle) / (1 << 20));
    for (auto mode : {dmHex, dmCharacter, dmText}) {
        view->SetMode(mode);
        QApplication::processEvents();
        const std::size_t resident = bench::ResidentBytes();
        std::printf("mode %d: RSS %8.1f MiB, above idle %.3f x log bytes (%zu MiB log)\n", mode,
                    static_cast<double>(resident) / (1 << 20),
                    static_cast<double>(resident - idle) / static_cast<double>(logBytes),
                    logBytes >> 20);
    }
    // Saving writes the rendering piece by piece: the peak stays where it was.
    std::ofstream sink("/dev/null", std::ios::binary);
    const bool written = WriteLogRendering(log, dmCharacter, sink);
    std::printf("after saving in character mode (%s): RSS %8.1f MiB\n",
                written ? "written" : "FAILED",
                static_cast<double>(bench::ResidentBytes()) / (1 << 20));
    return written ? 0 : 1;
}
