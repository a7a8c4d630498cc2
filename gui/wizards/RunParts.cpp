/*
 * Fills the preview grid with sample rows under destination names, and runs a session from the run
 * page. In the preview, a source change rebuilds the rows and a map change rewrites only the
 * headers; both finish by hiding the excluded columns. A run checks the database connections,
 * creates an executor, ties it to the outputs and blocks in Execute, letting window events through
 * so that Stop can reach it. The variant for sets adds a second display for the items through
 * PrepareExecutor.
 */
#include "gui/wizards/RunParts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

#include "base/Log.h"
#include "db/DBHelper.h"
#include "db/DBObjectFactory.h"
#include "db/access/DBConnection.h"
#include "engine/Converter.h"
#include "engine/SessionExecutor.h"
#include "gui/Ask.h"
#include "options/ConvertMiscOptions.h"
#include "options/ConvertSession.h"
#include "options/DestOptions.h"
#include "options/DestSetOptions.h"
#include "options/SessionObjectFactory.h"
#include "options/SourceOptions.h"
#include "options/SourceSetOptions.h"

namespace tabuvert {

// ---- Preview ----

void TGridPreviewUIPackage::Bind(QWidget *page) { grdPreview = Find<QTableWidget>(page, "grdPreview"); }

void TGridPreviewController::InitUI() {
  PackageAs<TGridPreviewUIPackage>();
  if (QTableWidget *g = Grid()) {
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 6);
    g->setSelectionBehavior(QAbstractItemView::SelectColumns);
  }
  Reset();
}

// Null when the package or the widget is absent; callers test for it, except Fit, which needs an
// existing grid.
QTableWidget *TGridPreviewController::Grid() const {
  auto *p = PackageAs<TGridPreviewUIPackage>();
  return p ? p->grdPreview.data() : nullptr;
}

void TGridPreviewController::Reset() {
  QTableWidget *g = Grid();
  if (!g) return;
  g->clear();
  g->setColumnCount(2);
  g->setRowCount(1);
  g->setColumnWidth(1, 64);
  // Columns keep their hidden state when the contents are cleared, so one excluded for the
  // previous source would stay invisible here.
  for (int c = 0; c < g->columnCount(); ++c)
    g->setColumnHidden(c, false);
}

// Only widens, up to the limit, so calling it for the header and each value leaves the column as
// wide as its longest text. At width 64, a text of 90 pixels needs 90 + 12 and sets 102. A column
// already over the limit is cut back to it.
void TGridPreviewController::Fit(int column, const QString &text) {
  QTableWidget *g = Grid();
  const int width = g->columnWidth(column);
  if (width > kMaxColumnWidth) {
    g->setColumnWidth(column, kMaxColumnWidth);
  } else {
    const int need = g->fontMetrics().horizontalAdvance(text) + 12;
    if (need > width) g->setColumnWidth(column, std::min(need, kMaxColumnWidth));
  }
}

void TGridPreviewController::ShowRows() {
  Reset();
  QTableWidget *g = Grid();
  if (!g || !sourceSet_) return;
  TSourceOptions &source = sourceSet_->CurrentSourceOptions();
  const std::vector<std::string> &columns = source.OriginColumns();
  // A source without columns keeps the blank grid that Reset has just made.
  if (columns.empty()) return;
  // Grid column 0 holds the row numbers, so source column k is at k + 1 throughout this class.
  g->setColumnCount(int(columns.size()) + 1);
  g->setHorizontalHeaderItem(0, new QTableWidgetItem(QString()));
  g->setColumnWidth(0, 28);
  for (size_t k = 0; k < columns.size(); ++k) {
    const QString name = QString::fromStdString(columns[k]);
    g->setHorizontalHeaderItem(int(k) + 1, new QTableWidgetItem(name));
    g->setColumnWidth(int(k) + 1, 64);
    if (!name.isEmpty()) Fit(int(k) + 1, name);
  }
  const TSampleRows &rows = source.SampleRows();
  const int n = int(std::min<size_t>(rows.size(), TSourceOptions::kSampleRowCount));
  g->setRowCount(n);
  for (int r = 0; r < n; ++r) {
    g->setItem(r, 0, new QTableWidgetItem(QString::number(r + 1)));
    // A sample row may be shorter or longer than the column list: missing cells stay empty and
    // surplus values are dropped.
    for (size_t k = 0; k < rows[size_t(r)].size() && k < columns.size(); ++k) {
      const QString value = QString::fromStdString(rows[size_t(r)][k]);
      g->setItem(r, int(k) + 1, new QTableWidgetItem(value));
      Fit(int(k) + 1, value);
    }
  }
  HideExcluded();
}

void TGridPreviewController::ShowHeaders() {
  QTableWidget *g = Grid();
  if (!g || !sourceSet_ || !destSet_) return;
  TSourceOptions &source = sourceSet_->CurrentSourceOptions();
  TDestOptions &dest = destSet_->CurrentDestOptions();
  const int columns = int(source.OriginColumns().size());
  // Needs the grid as ShowRows built it for this source; with fewer columns than that there is
  // nothing to label.
  if (columns == 0 || g->columnCount() < columns + 1) return;
  // Hidden columns measure 0 wide: show them all while fitting, then hide the excluded again.
  for (int k = 0; k < columns; ++k)
    g->setColumnHidden(k + 1, false);
  auto setHeader = [&](int column, const std::string &text) {
    const QString t = QString::fromStdString(text);
    g->setHorizontalHeaderItem(column, new QTableWidgetItem(t));
    if (!t.isEmpty()) Fit(column, t);
  };
  // As many entries as source columns means entry k names column k. With fewer or more, the names
  // are placed by selected position. With none, the source names from ShowRows stay.
  if (dest.EntryCount() == columns) {
    for (int k = 0; k < columns; ++k)
      setHeader(k + 1, dest.EntryFieldName(k));
  } else if (dest.EntryCount() > 0) {
    for (int k = 0; k < columns; ++k)
      setHeader(k + 1, "");
    // Entry i belongs to the source column at positions[i]. With 5 columns, positions 0, 2, 4 and
    // three entries, entry 1 labels source column 2, which is grid column 3, and source columns 1
    // and 3 stay blank. Positions outside the source are skipped.
    const std::vector<int> &positions = source.SelectedPositions();
    for (size_t i = 0; i < positions.size() && int(i) < dest.EntryCount(); ++i)
      if (positions[i] >= 0 && positions[i] < columns) setHeader(positions[i] + 1, dest.EntryFieldName(int(i)));
  }
  HideExcluded();
}

void TGridPreviewController::HideExcluded() {
  QTableWidget *g = Grid();
  if (!g || !sourceSet_) return;
  TSourceOptions &source = sourceSet_->CurrentSourceOptions();
  const int columns = int(source.OriginColumns().size());
  const bool all = source.SelectedPositions().empty(); // no selection yet: the run takes every column
  // Also bounded by the grid's own column count, which can be smaller than the source's when the
  // rows haven't been rebuilt yet.
  for (int k = 0; k < columns && k + 1 < g->columnCount(); ++k)
    g->setColumnHidden(k + 1, !all && !source.IsColumnSelected(k));
}

void TGridPreviewController::UpdateView() {
  ShowRows();
  ShowHeaders();
}

// Rebuilding the rows puts the source's own names in the headers; the destination names return
// with the next FieldMapChanged or UpdateView.
void TGridPreviewController::SourceChanged() { ShowRows(); }

void TGridPreviewController::FieldMapChanged() { ShowHeaders(); }

// n is a grid column, so 0 is the row-number column and source column k is n = k + 1. Values out
// of range are ignored.
void TGridPreviewController::SelectColumn(int n) {
  QTableWidget *g = Grid();
  if (!g || n < 0 || n >= g->columnCount()) return;
  g->selectColumn(n);
  g->scrollToItem(g->item(0, n), QAbstractItemView::PositionAtTop);
  g->horizontalScrollBar()->setValue(g->horizontalHeader()->sectionPosition(n));
}

// ---- Run page ----

void TOutputUIPackage::Bind(QWidget *page) {
  pbConvert = Find<QProgressBar>(page, "pbConvert");
  lblMessage = Find<QLabel>(page, "lblMessage");
  lblNotify = Find<QLabel>(page, "lblNotify");
  lblPercent = Find<QLabel>(page, "lblPercent");
  memOutput = Find<QPlainTextEdit>(page, "memOutput");
}

void TConvertExecuteUIPackage::Bind(QWidget *page) {
  TOutputUIPackage::Bind(page);
  btnView = Find<QPushButton>(page, "btnView");
}

void TNItemConvertExecuteUIPackage::Bind(QWidget *page) {
  TConvertExecuteUIPackage::Bind(page);
  pbBatch = Find<QProgressBar>(page, "pbBatch");
  lblBatchMessage = Find<QLabel>(page, "lblBatchMessage");
  lblBatchNotify = Find<QLabel>(page, "lblBatchNotify");
  lblBatchPercent = Find<QLabel>(page, "lblBatchPercent");
}

TConvertSessionExecuteController::TConvertSessionExecuteController() = default;
TConvertSessionExecuteController::~TConvertSessionExecuteController() = default;

void TConvertSessionExecuteController::InitUI() {
  auto *p = PackageAs<TConvertExecuteUIPackage>();
  outputer_.Bind(p->pbConvert, p->lblMessage, p->lblPercent, p->lblNotify, p->memOutput);
}

void TNItemConvertSessionExecuteController::InitUI() {
  auto *p = PackageAs<TNItemConvertExecuteUIPackage>();
  // The session may not be set yet when the page is bound, so "tables" serves until
  // PrepareExecutor sets the unit from the session.
  batch_.Bind(p->pbBatch, p->lblBatchMessage, p->lblBatchPercent, p->lblBatchNotify,
              session_ ? session_->ItemNoun() : std::string("tables"));
  TConvertSessionExecuteController::InitUI();
}

void TNItemConvertSessionExecuteController::PrepareExecutor(TConvertSessionExecutor &executor) {
  if (session_) batch_.Monitor().SetUnit(session_->ItemNoun());
  executor.SetBatchOutputer(&batch_);
}

// Makes both database sides ready before a run. A side without a factory is skipped, a usable
// connection is kept and any other is reconnected. The first reconnect that fails shows its error
// and ends the check, so the second side is then not tried.
bool TConvertSessionExecuteController::CheckConnections() {
  if (!session_) return false;
  const TSessionContext &context = session_->Factory().Context();
  for (TDBObjectFactory *side : {context.sourceDBFactory, context.targetDBFactory}) {
    if (!side) continue;
    TDBConnection &connection = side->GetConnection();
    bool usable = connection.Connected();
    try {
      const std::string test = TDBObjectFactory::CreateDBHelper(side->GetDBType())->GetTestStatement();
      // A connection can report itself connected after the server has dropped it, so a small
      // statement is run to find out. If the database type has no test statement, Connected()
      // alone decides.
      if (usable && !test.empty()) connection.ExecSQL(test);
    } catch (const std::exception &e) {
      GlobalLog().Warn(std::string("Connection test failed: ") + e.what());
      // A failed test is only logged, because the reconnect below may still cure it.
      usable = false;
    }
    if (usable) continue;
    try {
      if (connection.Connected()) connection.Disconnect();
      connection.Connect();
    } catch (const std::exception &e) {
      ShowError(UIPackage() ? UIPackage()->Page() : nullptr, e.what());
      return false;
    }
  }
  return true;
}

bool TConvertSessionExecuteController::Run() {
  // processEvents() below can deliver another click while Execute is still on the stack; running_
  // turns such a nested call away before it replaces the executor in use.
  if (!session_ || running_) return false;
  if (!CheckConnections()) return false;
  executor_ = session_->Factory().CreateSessionExecutor(session_->FileName());
  // Set ahead of the first OutputLine, so the name is known before any line of this run is
  // written.
  outputer_.SetLogFileName(session_->MiscOptions().LogFile);
  outputer_.ClearOutput();
  outputer_.OutputLine("Converting...");
  executor_->SetSession(session_);
  executor_->SetOutputer(&outputer_);
  PrepareExecutor(*executor_);
  // The run holds the window's thread: let its events (repaints, Stop) through now and then.
  QElapsedTimer sinceEvents;
  sinceEvents.start();
  unsigned calls = 0;
  executor_->Converter().SetProcessMessages([&sinceEvents, &calls] {
    // Reads the clock only on every 64th call, which keeps the callback cheap, and lets events
    // through when at least 30 ms have passed since the last time.
    if ((++calls & 63) != 0 || sinceEvents.elapsed() < 30) return;
    sinceEvents.restart();
    QApplication::processEvents();
  });
  running_ = true;
  bool ok = false;
  try {
    ok = executor_->Execute();
  } catch (...) {
    // The callback refers to local variables of this function and the executor outlives the call,
    // so it is removed on this path as well as on the normal one.
    running_ = false;
    executor_->Converter().SetProcessMessages(nullptr);
    throw;
  }
  running_ = false;
  executor_->Converter().SetProcessMessages(nullptr);
  // A set's run leaves its source at the last item; loading points it at the first. Point
  // it back, so the session saves and compares as it was set.
  try {
    // Applies only to a source set that has items. A failure here is logged and leaves the result
    // of the finished run as it is.
    if (auto *set = dynamic_cast<TNItemSourceSetOptions *>(session_->SourceSet()); set && set->GetItemCount() > 0)
      set->PrepareItem(0);
  } catch (const std::exception &e) {
    GlobalLog().Warn(std::string("After the run: ") + e.what());
  }
  return ok;
}

void TConvertSessionExecuteController::Stop() {
  // The executor is kept after a run, so running_ decides whether there is something to stop.
  // During a run this is reached through the events that Run lets in.
  if (executor_ && running_) executor_->Stop();
}

void RegisterRunParts() {
  TRttiUtil::RegisterClass<TGridPreviewUIPackage>();
  TRttiUtil::RegisterClass<TGridPreviewController>();
  TRttiUtil::RegisterClass<TConvertExecuteUIPackage>();
  TRttiUtil::RegisterClass<TNItemConvertExecuteUIPackage>();
  TRttiUtil::RegisterClass<TConvertSessionExecuteController>();
  TRttiUtil::RegisterClass<TNItemConvertSessionExecuteController>();
}

} // namespace tabuvert
