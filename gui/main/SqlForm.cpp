/*
 * Runs the SQL of an editor window and shows its rows in a grid or its outcome as messages. Run
 * prepares the text, then hands it to RunQuery or RunScript, which both work through RunOffThread
 * so that the window stays responsive and Stop can be used. Database work happens in the worker,
 * while the model and the widgets are updated on the window's thread. The flags running_ and
 * stopRequested_ coordinate the two, and total_ adds up affected rows for the final message.
 */
#include "gui/main/SqlForm.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFontDialog>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QStatusBar>
#include <QTableView>
#include <QTextCursor>

#include "base/Log.h"
#include "db/DBDictionary.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/access/DBConnection.h"
#include "db/access/DBScript.h"
#include "gui/Ask.h"
#include "gui/Background.h"
#include "gui/main/QueryModel.h"
#include "gui/main/SqlHighlighter.h"
#include "parsing/DefinedValuesParser.h"
#include "platform/FileUtil.h"
#include "platform/StrUtil.h"
#include "ui_SqlForm.h"
#include "ui_TextViewerForm.h"

namespace tabuvert {

namespace {
QString Q(const std::string &s) { return QString::fromStdString(s); }

// Milliseconds as seconds with three decimals: 1234 becomes "1.234".
QString Seconds(qint64 ms) { return QString::number(double(ms) / 1000.0, 'f', 3); }
} // namespace

TSqlForm::TSqlForm(TDBObjectFactory &side, QWidget *parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::TSqlForm>()), side_(side) {
  ui_->setupUi(this);
  TSqlHighlighter::Attach(ui_->edtSql);
  model_ = new TQueryModel(this);
  ui_->grdResult->setModel(model_);
  ui_->grdResult->horizontalHeader()->setSectionsClickable(true);
  ui_->grdResult->verticalHeader()->setDefaultSectionSize(ui_->grdResult->fontMetrics().height() + 6);
  // The lower part of the splitter gets two thirds of any extra space, the editor one third.
  ui_->splMain->setStretchFactor(0, 1);
  ui_->splMain->setStretchFactor(1, 2);
  ui_->pnlResult->setCurrentWidget(ui_->pnlMessage);
  ui_->actRun->setShortcuts({QKeySequence(Qt::Key_F5), QKeySequence(Qt::Key_F8)});
  connect(ui_->actRun, &QAction::triggered, this, &TSqlForm::Run);
  connect(ui_->actStop, &QAction::triggered, this, &TSqlForm::Stop);
  connect(ui_->actClear, &QAction::triggered, ui_->edtSql, &QPlainTextEdit::clear);
  connect(ui_->actOpenSql, &QAction::triggered, this, &TSqlForm::OpenSql);
  connect(ui_->actSaveSql, &QAction::triggered, this, &TSqlForm::SaveSql);
  connect(ui_->actWordWrap, &QAction::toggled, this,
          [this](bool on) { ui_->edtSql->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap); });
  connect(ui_->grdResult, &QTableView::clicked, this, &TSqlForm::CellClicked);
  connect(ui_->grdResult, &QWidget::customContextMenuRequested, this, &TSqlForm::GridMenu);
  // Rows are read while the user scrolls, so a read can fail long after Run has returned; the
  // message page then replaces the grid.
  connect(model_, &TQueryModel::FetchFailed, this, [this](const QString &message) {
    AppendMessage(message, true);
    ShowGrid(false);
  });
  // Limited to the grid's own focus, so the copy key keeps its usual meaning in the editor.
  auto *copy = new QShortcut(QKeySequence::Copy, ui_->grdResult, nullptr, nullptr, Qt::WidgetShortcut);
  connect(copy, &QShortcut::activated, this, [this] { QApplication::clipboard()->setText(Q(CopyText())); });
}

TSqlForm::~TSqlForm() {
  // A window closed while a statement runs: stop it first (the worker ends before Run returns).
  if (running_) Stop();
}

void TSqlForm::showEvent(QShowEvent *event) {
  QMainWindow::showEvent(event);
  ui_->edtSql->setFocus();
}

void TSqlForm::SetText(const std::string &text) { ui_->edtSql->setPlainText(Q(text)); }

std::string TSqlForm::Text() const { return ui_->edtSql->toPlainText().toStdString(); }

bool TSqlForm::LoadFile(const std::string &file) {
  try {
    SetText(ReadTextFile(file));
    return true;
  } catch (const std::exception &e) {
    ShowError(this, e.what());
    return false;
  }
}

void TSqlForm::OpenSql() {
  TFileRequest r;
  r.title = "Open Sql File";
  r.filter = QtFilter(SqlFilter);
  r.defaultExtension = "sql";
  r.parent = this;
  const std::string file = AskFileName(r);
  if (!file.empty()) LoadFile(file);
}

void TSqlForm::SaveSql() {
  if (ui_->edtSql->toPlainText().isEmpty()) return;
  TFileRequest r;
  r.save = true;
  r.title = "Save Sql";
  r.filter = QtFilter(SqlFilter);
  r.defaultExtension = "sql";
  r.parent = this;
  const std::string file = AskFileName(r);
  if (file.empty()) return;
  try {
    WriteFileText(file, Text());
  } catch (const std::exception &e) {
    ShowError(this, e.what());
    return;
  }
  ShowInfo(this, "Sql File \"" + file + "\" Saved");
}

bool TSqlForm::GridShown() const { return ui_->pnlResult->currentWidget() == ui_->pnlGrid; }

QString TSqlForm::MessageText() const { return ui_->mmoMessage->toPlainText(); }

QString TSqlForm::StatusText() const { return statusBar()->currentMessage(); }

// The normal colour is taken from the window's palette, because the message box's own palette may
// still hold the red of an earlier error.
void TSqlForm::SetMessage(const QString &text, bool error) {
  messageError_ = error;
  ui_->mmoMessage->setPlainText(text);
  QPalette p = ui_->mmoMessage->palette();
  p.setColor(QPalette::Text, error ? QColor(Qt::red) : palette().color(QPalette::Text));
  ui_->mmoMessage->setPalette(p);
}

// Starts the text on a new line. An earlier error keeps the whole message red, even when the added
// text is not an error.
void TSqlForm::AppendMessage(const QString &text, bool error) {
  QString all = MessageText();
  if (!all.isEmpty() && !all.endsWith('\n')) all += '\n';
  SetMessage(all + text, error || messageError_);
}

void TSqlForm::ShowGrid(bool grid) { ui_->pnlResult->setCurrentWidget(grid ? ui_->pnlGrid : ui_->pnlMessage); }

// Locks the controls for the time of the work. The event loop goes on running meanwhile, which is
// why the Run action is disabled and the editor made read-only.
void TSqlForm::RunOffThread(const std::function<void()> &work) {
  running_ = true;
  stopRequested_ = false;
  ui_->actRun->setEnabled(false);
  ui_->actStop->setEnabled(true);
  ui_->edtSql->setReadOnly(true);
  QApplication::setOverrideCursor(Qt::BusyCursor);
  // Restores the controls from a destructor, so that this also happens when the work throws.
  struct Restore {
    TSqlForm &form;
    ~Restore() {
      QApplication::restoreOverrideCursor();
      form.ui_->edtSql->setReadOnly(false);
      form.ui_->actStop->setEnabled(false);
      form.ui_->actRun->setEnabled(true);
      form.running_ = false;
    }
  } restore{*this};
  RunWithEventLoop(work, startedHook_);
}

// The flag is set before the cancel, so that the worker, when its statement fails because of it,
// already knows not to try again.
void TSqlForm::Stop() {
  if (!running_) return;
  stopRequested_ = true;
  try {
    side_.GetConnection().Cancel();
  } catch (const std::exception &e) {
    GlobalLog().Error(std::string("Can not stop the statement: ") + e.what());
  }
}

// Shows the outcome in two ways: a grid with a record count in the status bar, or a message with
// the affected rows and the time.
void TSqlForm::Run() {
  if (running_) return;
  total_ = 0;
  QElapsedTimer clock;
  clock.start();
  statusBar()->clearMessage();
  // Later messages are appended below this line, which is removed near the end of the method.
  SetMessage("Executing...", false);
  QTextCursor cursor = ui_->edtSql->textCursor();
  // A selection takes precedence over the whole text. Qt separates the selected lines with a
  // paragraph separator, which has to become a newline, for example to end a line comment.
  std::string script =
      cursor.hasSelection() ? cursor.selectedText().replace(QChar::ParagraphSeparator, '\n').toStdString() : Text();
  if (Trim(script).empty()) {
    SetMessage("There is no statement to run.", true);
    ShowGrid(false);
    return;
  }
  GlobalLog().Info(script);
  ShowGrid(false);
  model_->Clear();
  // May ask the user for values. It runs before the worker starts, since dialogs belong to the
  // window's thread.
  script = TDefinedValuesParser::ApplyToScript(
      script, [this](const std::string &title, const std::string &prompt) { return AskText(this, title, prompt); });

  // Only text beginning with one of these words takes the query path. A statement that begins with
  // "with" goes through RunScript, which can still show its rows.
  const std::string lower = LowerCase(Trim(script));
  const bool isQuery = StartsText("select", lower) || StartsText("pragma", lower);
  bool count = false;
  if (isQuery && side_.GetDictionary()) {
    try {
      // An error here only means that no count is requested; the statement itself runs anyway.
      count = side_.GetDictionary()->CanCountFromResult(script);
    } catch (const std::exception &) {
    }
    if (StartsText("pragma", lower) || lower.find(" pivot") != std::string::npos) count = false;
  }
  if (isQuery)
    RunQuery(script, count);
  else
    RunScript(script);

  // Drop the "Executing..." line.
  QString message = MessageText();
  // "Executing..." followed by an error line leaves just the error line; without a newline nothing
  // is left.
  int eol = message.indexOf('\n');
  SetMessage(eol < 0 ? QString() : message.mid(eol + 1), messageError_);
  const qint64 ms = clock.elapsed();
  if (model_->HasQuery() && model_->columnCount() > 0) {
    ShowGrid(true);
    for (int c = 0; c < model_->columnCount(); ++c) {
      ui_->grdResult->resizeColumnToContents(c);
      // Columns fit their content up to 200 pixels, so one long value can't push the others out of
      // view.
      if (ui_->grdResult->columnWidth(c) > 200) ui_->grdResult->setColumnWidth(c, 200);
    }
    // Without a count, a plus sign tells that rows are still unread: "200+ record(s) read" after
    // the first block of a longer result.
    QString status;
    if (countedRows_ >= 0)
      status = QString::number(countedRows_) + " record(s)  ";
    else
      status = QString::number(model_->FetchedRows()) + (model_->AtEnd() ? "" : "+") + " record(s) read  ";
    statusBar()->showMessage(status + Seconds(ms) + " second(s)");
  } else {
    ShowGrid(false);
    AppendMessage(QString::number(total_) + " Affected", false);
    AppendMessage(Seconds(ms) + " seconds. ", false);
    statusBar()->showMessage(Seconds(ms) + " second(s)");
  }
}

// Opens the statement in the worker, with up to three attempts, and gives the open query to the
// model afterwards.
void TSqlForm::RunQuery(const std::string &sql, bool count) {
  countedRows_ = -1;
  std::unique_ptr<TDBQuery> query;
  std::string error;
  int64_t affected = 0;
  RunOffThread([&] {
    for (int attempt = 0; attempt < 3; ++attempt) {
      // Each attempt starts with a new query object, so nothing of a failed one carries over.
      query = side_.GetConnection().CreateQuery();
      query->SetParamCheck(false);
      query->SetSQL(sql);
      query->SetQueryRecCount(count);
      try {
        query->Open();
        affected = query->RowsAffected();
        // Drops the message of an earlier attempt, which would otherwise be reported although this
        // one succeeded.
        error.clear();
        return;
      } catch (const std::exception &e) {
        error = Trim(e.what());
        if (stopRequested_) return;
        // This message earns one repeat with the same settings, and only after the first attempt.
        if (error == "Invalid expression" && attempt == 0) continue;
        // Some failures come from the counting rather than the statement, so it is tried again
        // without. The lambda changes the caller's variable, so no count is read later either.
        if (count && (StartsText("23", error) || StartsText("Cannot access field 'count(*)' as type Integer", error))) {
          count = false;
          continue;
        }
        return;
      }
    }
  });
  if (!error.empty()) {
    AppendMessage(Q(error), true);
    // The error may have come with a lost connection, so the logon is asked to restore it before
    // the next run.
    if (side_.GetLogon()) side_.GetLogon()->EnsureConnected();
    return;
  }
  // Has to be read before the query moves into the model, after which the pointer is empty.
  if (count) countedRows_ = query->RecordCount();
  model_->SetQuery(std::move(query));
  if (affected > 0) AppendMessage(QString::number(affected) + " Affected", false);
}

// Runs the statements one after the other and keeps the rows of the last one if it reads any.
void TSqlForm::RunScript(const std::string &sql) {
  std::string error;
  // Created outside the worker's function, so that it outlives the script object and can be handed
  // to the model.
  auto query = side_.GetConnection().CreateQuery();
  query->SetParamCheck(false);
  RunOffThread([&] {
    TDBScript script(&side_.GetConnection());
    script.SetSQL(sql);
    // A script whose last statement reads rows shows them in the grid.
    const std::vector<std::string> statements = SplitSqlScript(sql, TDBScript::DialectOf(side_.GetConnection()));
    if (!statements.empty()) {
      const std::string last = LowerCase(statements.back());
      // These are prefixes, so "desc" also covers "describe".
      for (const char *word : {"select", "with", "show", "pragma", "desc", "explain", "values"})
        if (StartsText(word, last)) script.SetDataSet(query.get());
    }
    // Called in the worker after a statement. Its result turns false once a stop was requested.
    script.SetStatementDone([this](size_t, const std::string &, int64_t affected) {
      if (affected > 0) {
        // The sum is copied because total_ may have grown by the time the message is shown.
        const long long total = total_ += affected;
        // Single-row inserts thus update the message once per thousand rows. The update is sent to
        // the window's thread, as widgets must not be touched from the worker.
        if (total % 1000 == 0)
          QMetaObject::invokeMethod(
              this, [this, total] { SetMessage("Executing... " + QString::number(total) + " Affected", false); });
      }
      return !stopRequested_.load();
    });
    try {
      script.Execute();
    } catch (const std::exception &e) {
      error = e.what();
    }
  });
  if (!error.empty()) {
    AppendMessage(Q(error) + "\n", true);
    if (side_.GetLogon()) side_.GetLogon()->EnsureConnected();
    return;
  }
  // An open result with columns goes to the grid; one without columns only adds its affected rows
  // to the total.
  if (query->Active() && query->FieldCount() > 0) {
    model_->SetQuery(std::move(query));
  } else if (query->Active() && query->RowsAffected() > 0) {
    total_ += query->RowsAffected();
  }
}

// Tries the largest selection first: the whole grid, a column, a row, then the current cell. Only
// rows fetched so far are copied, and titles are added just for the grid and the column.
std::string TSqlForm::CopyText() const {
  const TQueryModel &m = *model_;
  if (m.rowCount() == 0) return {};
  // NULL is copied as empty text instead of the "(null)" shown in the grid, and bytes as
  // hexadecimal digits instead of their size.
  auto cell = [&](int r, int c) {
    const auto &v = m.Value(r, c);
    if (!v) return std::string();
    return m.IsBinary(c) ? HexText(*v) : *v;
  };
  auto title = [&](int c) { return m.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(); };
  QItemSelectionModel *sel = ui_->grdResult->selectionModel();
  // Must be tested before the single column and row, because a full selection satisfies those too.
  const bool all = sel->selectedColumns().size() == m.columnCount() && sel->selectedRows().size() == m.rowCount();
  std::string out;
  if (all) {
    for (int c = 0; c < m.columnCount(); ++c)
      out += (c ? "\t" : "") + title(c);
    out += "\r\n";
    for (int r = 0; r < m.rowCount(); ++r) {
      for (int c = 0; c < m.columnCount(); ++c)
        out += (c ? "\t" : "") + cell(r, c);
      out += "\r\n";
    }
    return out;
  }
  if (!sel->selectedColumns().isEmpty()) {
    // Only the first of the selected columns is copied.
    const int c = sel->selectedColumns().front().column();
    out = title(c) + "\r\n";
    for (int r = 0; r < m.rowCount(); ++r)
      out += cell(r, c) + "\r\n";
    return out;
  }
  const QModelIndex current = ui_->grdResult->currentIndex();
  if (!current.isValid()) return {};
  if (!sel->selectedRows().isEmpty()) {
    const int r = sel->selectedRows().front().row();
    for (int c = 0; c < m.columnCount(); ++c)
      out += (c ? "\t" : "") + cell(r, c);
    return out;
  }
  return cell(current.row(), current.column());
}

// Opens the viewer for bytes and long text only; a click on NULL or on an ordinary column does
// nothing.
void TSqlForm::CellClicked(const QModelIndex &index) {
  if (!index.isValid()) return;
  const auto &v = model_->Value(index.row(), index.column());
  if (!v) return;
  const bool binary = model_->IsBinary(index.column());
  if (!binary && !model_->IsLongText(index.column())) return;
  QDialog viewer(this);
  Ui::TTextViewerForm ui;
  ui.setupUi(&viewer);
  // Takes the stored value, since the cell shows only a size or a shortened line.
  ui.mmoText->setPlainText(Q(binary ? HexText(*v) : *v));
  ExecDialog(viewer);
}

void TSqlForm::GridMenu(const QPoint &pos) {
  QMenu menu(this);
  QAction *font = menu.addAction("Font");
  QAction *copy = menu.addAction("Copy");
  copy->setToolTip("Copy From Grid");
  // The position is relative to the viewport, not to the grid with its headers. Closing the menu
  // without a choice returns null, which matches neither action.
  QAction *chosen = menu.exec(ui_->grdResult->viewport()->mapToGlobal(pos));
  if (chosen == copy) {
    QApplication::clipboard()->setText(Q(CopyText()));
  } else if (chosen == font) {
    QFontDialog dialog(ui_->grdResult->font(), this);
    if (ExecDialog(dialog) == QDialog::Accepted) ui_->grdResult->setFont(dialog.selectedFont());
  }
}

} // namespace tabuvert
