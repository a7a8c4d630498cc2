#pragma once
// The SQL window of one side: an editor, Run (the selection or the whole text), a streaming
// result grid for queries and a message panel for other statements. Statements run on a
// worker thread; the window stays responsive and "Stop Execute" stops the running statement
// on the database (the connection's Cancel).
#include <QMainWindow>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Ui {
class TSqlForm;
}

namespace tabuvert {

class TDBObjectFactory;
class TQueryModel;

class TSqlForm : public QMainWindow {
  Q_OBJECT
public:
  TSqlForm(TDBObjectFactory &side, QWidget *parent = nullptr);
  ~TSqlForm() override;
  Ui::TSqlForm &UI() { return *ui_; }

  void SetText(const std::string &text);
  std::string Text() const;
  // Loads a file into the editor; false (and a message) when it can't be read.
  bool LoadFile(const std::string &file);
  // Runs the selection, or the whole text; returns when the run has ended.
  void Run();
  // Stops the running statement (from the window's thread while Run waits).
  void Stop();
  bool Running() const { return running_; }
  // Runs f when the statement of the current Run has been started (tests use it to Stop).
  void SetStartedHook(std::function<void()> hook) { startedHook_ = std::move(hook); }

  TQueryModel &Model() const { return *model_; }
  bool GridShown() const;
  QString MessageText() const;
  bool MessageIsError() const { return messageError_; }
  QString StatusText() const;
  // What "Copy" puts on the clipboard for the grid's selection (column, row, cell or all).
  std::string CopyText() const;
  void SaveSql();
  void OpenSql();

  // "Sql File (*.sql)|*.sql"
  static constexpr const char *SqlFilter = "Sql file (*.sql)|*.sql";

protected:
  void showEvent(QShowEvent *event) override;

private:
  void RunQuery(const std::string &sql, bool count);
  void RunScript(const std::string &sql);
  // Runs work on a worker thread while the window's thread turns a local event loop.
  void RunOffThread(const std::function<void()> &work);
  void SetMessage(const QString &text, bool error);
  void AppendMessage(const QString &text, bool error);
  void ShowGrid(bool grid);
  void CellClicked(const QModelIndex &index);
  void GridMenu(const QPoint &pos);

  std::unique_ptr<Ui::TSqlForm> ui_;
  TDBObjectFactory &side_;
  TQueryModel *model_ = nullptr;
  bool running_ = false;
  bool messageError_ = false;
  std::atomic<bool> stopRequested_{false};
  std::atomic<long long> total_{0};
  int64_t countedRows_ = -1; // the counted rows of the last query; -1 when not counted
  std::function<void()> startedHook_;
};

} // namespace tabuvert
