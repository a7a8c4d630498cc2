/*
 * Runs a session's items in turn through one converter and reports how each ended. Execute ties
 * the result output and an end-of-item handler to the converter's status, lets ConvertItems walk
 * the items, then unties both. An item passes through ConfigOne, the converter when data is
 * written, and AfterConvertOne; exceptions from these calls are caught per item, so the loop goes
 * on. SetSession has to come before Execute, because it also hands the convert item to the
 * converter.
 */
#include "engine/SessionExecutor.h"

#include <vector>

#include "base/Log.h"
#include "engine/ConvertItem.h"
#include "engine/ConvertStatus.h"
#include "engine/Converter.h"
#include "engine/ExecutableSession.h"
#include "engine/Outputer.h"
#include "platform/Error.h"
#include "platform/FileUtil.h"
#include "platform/KnownFolders.h"
#include "platform/StrUtil.h"

namespace tabuvert {

TSessionExecutor::~TSessionExecutor() = default;

TConvertSessionExecutor::TConvertSessionExecutor() : converter_(std::make_unique<TGridDataConverter>()) {}

TConvertSessionExecutor::~TConvertSessionExecutor() = default;

// A null session also takes the convert item away from the converter.
void TConvertSessionExecutor::SetSession(TExecutableSession *session) {
  TSessionExecutor::SetSession(session);
  converter_->SetConvertItem(session ? &session->ConvertItem() : nullptr);
}

void TConvertSessionExecutor::Output(const std::string &text) {
  if (outputer_) outputer_->OutputLine(text);
  GlobalLog().Debug(text);
}

void TConvertSessionExecutor::Stop() {
  stopRequested_ = true;
  converter_->Stop();
  Output("Stopped");
}

// False means there was no session or an exception left the item loop; a run whose items all
// failed still returns true.
bool TConvertSessionExecutor::Execute() {
  if (session_ && dumpsRecent_) DumpRecentSession();
  TConvertStatus &status = converter_->Status();
  bool result = false;
  try {
    if (!session_) throw Error("No session to run.");
    itemCount_ = session_->GetItemCount();
    if (batch_) {
      batch_->BeginBatch();
      batch_->SetItemCount(itemCount_);
    }
    if (outputer_) {
      outputer_->SetStatus(&status);
      outputer_->BindStatus();
    }
    converter_->SetTotalShown(outputer_ && outputer_->ShowsTotal());
    // Also note whether the running item reached its end: an item that ends without it
    // failed in its last step (the writer's closing work).
    TConvertStatusEvent end = status.OnConvertEnd;
    // Set after BindStatus, so a handler already in place is copied into end and still called once
    // the flag is set.
    status.OnConvertEnd = [this, end](TConvertStatus &s) {
      itemEnded_ = true;
      if (end) end(s);
    };
    ConvertItems();
    result = true;
  } catch (const std::exception &e) {
    try {
      if (outputer_) outputer_->OutputLine(e.what());
    } catch (const std::exception &) {
      // the output itself failed; the error log below still has the message
    }
    GlobalLog().Error(std::string("In TConvertSessionExecutor.Execute, ") + e.what());
  }
  // The events point at this run's output, which may not outlive the executor.
  if (outputer_) outputer_->UnbindStatus();
  // Cleared even without an outputer, since the handler set above captures this.
  status.OnConvertEnd = nullptr;
  TExceptionStat::ReportIfErrors("Convert Has Exception.");
  return result;
}

void TConvertSessionExecutor::DumpRecentSession() {
  std::string file;
  try {
    file = CombinePath(AppDataDir(), "recent." + session_->SessionFileExt());
    // Tried first on its own: when the file cannot be written, the dump ends here and the session
    // is not asked to save.
    WriteFileText(file, "\r\n");
  } catch (const std::exception &e) {
    GlobalLog().Debug("Cannot create template session file \"" + file + "\": " + e.what());
    return;
  }
  try {
    session_->SaveModels(file);
    // The saved file is read back so that the debug log holds its text as well.
    GlobalLog().Debug(ReadFileBytes(file));
  } catch (const std::exception &e) {
    GlobalLog().Debug(std::string("Cannot dump session file: ") + e.what());
  }
}

void TConvertSessionExecutor::ConvertItems() {
  const std::string noun = session_->ItemNoun();
  totalRecords_ = 0;
  std::vector<std::string> failed, succeeded;
  TConvertStatus &status = converter_->Status();
  // A stop asked for while no run was going does not cancel this run.
  stopRequested_ = false;
  Output("Start Convert");
  int attempted = 0, notConverted = 0; // items that could not be set up or run
  // A stop leaves later items out of attempted: stopped in the second of 5 items, attempted is 2
  // while the total line still says 5.
  for (int i = 0; i < itemCount_ && !stopRequested_; ++i) {
    ++attempted;
    const std::string index = IntToStr(i);
    try {
      session_->ConfigOne(i);
    } catch (const std::exception &e) {
      ReportItemFailure(e, "ConvertSession.ConfigOne(" + index + ")");
      // The item is not configured, so its name is asked for by index instead of through
      // GetItemText.
      const std::string source = session_->GetItemSourceName(i);
      failed.push_back(source.empty() ? "Item on index: " + index : source);
      ++notConverted;
      continue;
    }
    std::string itemText = session_->GetItemText();
    if (itemText.empty()) itemText = "Item on index: " + index;

    // Counts of this item; an item whose destination takes structure only reads no record.
    int64_t converted = 0, errors = 0;
    // A stop that arrived during ConfigOne already marks this item as stopped.
    bool stopped = stopRequested_, endFailed = false;
    if (session_->WritesData()) {
      // Reset for each item, or the end of an earlier one would hide a missing end here.
      itemEnded_ = false;
      try {
        converter_->Execute();
      } catch (const std::exception &e) {
        std::string reason = converter_->StageName().empty() ? std::string(e.what()) : converter_->StageName();
        GlobalLog().Debug("MaybeExceptReason: " + reason + " , DataIndex: " + IntToStr(converter_->LoopCounter()) +
                          ". ");
        // An item that ended after some of its rows were committed keeps them: they count.
        const int64_t kept = converter_->Started() ? status.Converted : 0;
        // With 120 rows kept the item is "Partly" and adds 120 to the total; with 0 it is
        // "Failed".
        totalRecords_ += kept;
        ReportItemFailure(e, "GridDataConverter.Execute", kept);
        failed.push_back(itemText);
        ++notConverted;
        continue;
      }
      converted = status.Converted;
      errors = status.Errors;
      stopped = stopped || converter_->IsStopped();
      endFailed = !itemEnded_;
    }
    try {
      // A failure here is only logged and does not change the item's result.
      session_->AfterConvertOne(i);
    } catch (const std::exception &e) {
      GlobalLog().Debug("ConvertSession.AfterConvertOne(" + index + "): " + e.what());
    }
    totalRecords_ += converted;
    // An item with 100 rows converted and 2 errors is "Partly": it is listed among the failed, yet
    // its 100 rows count in the total.
    const bool partly = stopped || errors > 0 || endFailed;
    (partly ? failed : succeeded).push_back(itemText);
    ReportItemResult(partly ? kPartly : kSuccess, converted);
  }
  stopRequested_ = false;

  Output("Total Convert Records: " + IntToStr(totalRecords_));
  Output("End Convert");
  if (itemCount_ > 1) {
    // The failed list includes partly converted items, so the lines overlap. Of 5 attempted, with
    // one failing in ConfigOne and one having row errors, 4 are converted, 3 succeeded and 2
    // failed.
    const int f = int(failed.size());
    Output("Total " + IntToStr(itemCount_) + " " + noun);
    Output("Converted " + IntToStr(attempted - notConverted) + " " + noun);
    Output("Succeeded " + IntToStr(attempted - f) + " " + noun);
    Output("Failed (partly) " + IntToStr(f) + " " + noun);
    if (f > 0) {
      Output("Failed (partly) " + noun + ":");
      for (const auto &text : failed)
        Output(text);
    }
  }
  if (batch_) batch_->TotalRecords(totalRecords_);
}

void TConvertSessionExecutor::ReportItemFailure(const std::exception &e, const std::string &place, int64_t rows) {
  const std::string message = e.what();
  Output("Convert Failed");
  Output("ConvertSessionExecutor.Convert " + place + " Exception");
  Output(message);
  // The whole trimmed message must match; longer text containing these words gets no hint.
  if (Trim(message) == "I/O error 32") Output("Please close data file if it is opened in other application.");
  ReportItemResult(rows > 0 ? kPartly : kFailed, rows);
  GlobalLog().Error("In " + place + ", " + message);
}

void TConvertSessionExecutor::ReportItemResult(const std::string &result, int64_t rows) {
  if (!batch_) return;
  std::string source, dest;
  // The result is reported even when naming fails; if only the destination raises, the source name
  // is kept.
  try {
    source = session_->GetSourceItemName();
    dest = session_->GetDestItemName();
  } catch (const std::exception &e) {
    GlobalLog().Debug(std::string("Cannot name the item: ") + e.what());
  }
  batch_->BeginItem(source);
  batch_->ItemResult(result);
  // A failed item sends no row count, while a partly converted one sends its count even when it is
  // 0.
  if (result != kFailed) batch_->ItemRows(rows);
  batch_->ItemDest(dest);
}

} // namespace tabuvert
