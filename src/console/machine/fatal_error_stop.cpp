/*
 * Ends a run by closing the open files and throwing RunEnded; on an error it first shows the
 * message and waits for a key.
 */
#include "console/machine/fatal_error_stop.h"

#include <map>

#include "console/machine/console.h"
#include "console/services/encoding.h"
#include "console/machine/files.h"
#include "console/machine/keyboard.h"
#include "console/services/run_end.h"
#include "console/machine/text_screen.h"

namespace velk {

const std::string& FatalErrorMessage(int number) {
  // Built and converted once, on the first call, then kept, so the reference to a found message
  // stays valid.
  static const std::map<int, std::string> messages = {
      {5, Cp932FromUtf8("引数が許される範囲ではありません(ERR=5)")},
      {6, Cp932FromUtf8("計算結果がオーバーフローしました(ERR=6)")},
      {7, Cp932FromUtf8("メモリが足りません(ERR=7)")},
      {14, Cp932FromUtf8("文字領域が足りません(ERR=14)")},
      {53, Cp932FromUtf8("ファイルが見つかりません(ERR=53)")},
      {61, Cp932FromUtf8("ディスクに書き込むスペースがありません(ERR=61)")},
      {62, Cp932FromUtf8("ファイルの終わりに達しました(ERR=62)")},
      {64, Cp932FromUtf8("ファイル名が不適切です(ERR=64)")},
      {67, Cp932FromUtf8("ファイルが多すぎます(ERR=67)")},
      {70, Cp932FromUtf8("ファイル･ディスクが書き込み禁止です(ERR=70)")},
      {71, Cp932FromUtf8("ディスクが準備されていません(ERR=71)")},
      {72, Cp932FromUtf8("ディスクが異常です(ERR=72)")},
      {75, Cp932FromUtf8("パス名が不適切です(ERR=75)")},
      {76, Cp932FromUtf8("パス名が見つかりません(ERR=76)")},
  };
  auto found = messages.find(number);
  if (found != messages.end()) return found->second;
  return SJIS("未定義のエラーが発生しました(ERR=?\?)");
}

void FatalErrorStop(int number, const std::string& utf8Reason) {
  if (!utf8Reason.empty() && console.display != nullptr) {
    console.display->ShowStopReason(utf8Reason);
  }
  LineEnd();
  PrintText(FatalErrorMessage(number), true);
  PrintText("module=VELK     at address 0000:0000", true);
  LineEnd();
  PrintText(SJIS("何かキーを押してください"), false);
  Pause(PauseKind::kFatalStop);
  // Keys typed during the pause are kept, so they are dropped after it; otherwise one could answer
  // the wait at once.
  DiscardTypedKeys();
  WaitKey();
  LineEnd();
  CloseAllFiles();
  // The error number becomes the run's status: error 53 ends it with 53.
  throw RunEnded{number};
}

void EndProgram() {
  CloseAllFiles();
  throw RunEnded{0};
}

}  // namespace velk
