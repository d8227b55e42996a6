/*
 * Joins fixed UTF-8 wording with names and decimal numbers for the messages that need a value
 * known only at run time. The parts passed in are copied unchanged, so they must already be UTF-8;
 * conversion to the program's code page comes later, in ProgramText.
 */
#include "platform/comm/posix/PortMessages.h"

namespace tarvik::comm::posix::messages {

namespace {
std::string Quoted(std::string_view name) {
    return "「" + std::string(name) + "」";
}
}  // namespace

std::string SystemErrorNumber(int error) {
    return "システムエラー " + std::to_string(error);
}

std::string NotAComPortName(std::string_view name) {
    return Quoted(name) + " は COM ポートの名前ではありません";
}

std::string NoDeviceForPort(std::string_view name, int number) {
    return Quoted(name) + " に当たるシリアルデバイスがありません（dosdevices/com" +
           std::to_string(number) +
           " のリンクが設定フォルダーになく、この数のシリアルデバイスもありません）";
}

// An empty program name becomes a general phrase for another program, so the PID still identifies
// the holder: an empty name with 4242 gives "別のプログラム (PID 4242)".
std::string HolderName(std::string_view program, long pid) {
    return (program.empty() ? std::string("別のプログラム") : std::string(program)) + " (PID " +
           std::to_string(pid) + ")";
}

std::string HeldBy(std::string_view device, std::string_view program, long pid,
                   std::string_view lockFile) {
    std::string text = std::string(device) + " は " + HolderName(program, pid) + " が使用中です";
    // An empty lock file name leaves the parenthesis out, so the sentence still reads whole.
    if (!lockFile.empty()) text += "（ロックファイル " + std::string(lockFile) + "）";
    return text;
}

std::string NoPermission(std::string_view device, std::string_view group) {
    std::string text = std::string(device) + " を開く権限がありません";
    // The advice to join a group is added only when a group name is given.
    if (!group.empty()) text += "。" + std::string(group) + " グループに参加してください";
    return text;
}

std::string UnknownEscapeFunction(std::uint32_t function) {
    return "不明な制御機能 " + std::to_string(function) + " です";
}

std::string DataBitsNotKept(std::string_view name) {
    return "このデバイスはデータビット " + std::string(name) + " を使えません";
}

std::string ParityNotKept(std::string_view name) {
    return "このデバイスはパリティ「" + std::string(name) + "」を使えません";
}

std::string StopBitsNotKept(std::string_view name) {
    return "このデバイスはストップビット " + std::string(name) + " を使えません";
}

std::string SpeedNotKept(std::uint32_t wanted, std::uint32_t kept) {
    return "このデバイスは速度 " + std::to_string(wanted) + " bit/s を使えません（" +
           std::to_string(kept) + " bit/s になります）";
}

}  // namespace tarvik::comm::posix::messages
