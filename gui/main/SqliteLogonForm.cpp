/*
 * Lets the user choose an SQLite file and connects to it. ShowOption and StoreOption carry the
 * settings between the option object and the controls. BeforeConnect creates an absent target
 * file, so it must run ahead of ConnectDatabase, which opens the file and proves with a query that
 * it is a database. NewClicked shares the creation step with BeforeConnect.
 */
#include "gui/main/SqliteLogonForm.h"

#include "base/Log.h"
#include "db/access/DBConnection.h"
#include "gui/Ask.h"
#include "kinds/sqlite/SqliteDBLogonOption.h"
#include "platform/Error.h"
#include "platform/FileUtil.h"
#include "platform/StrUtil.h"
#include "ui_SqliteLogonForm.h"

namespace tabuvert {

namespace {
// Returns the same object under its SQLite type, so changes made through the result reach the
// caller's option. Settings of another kind raise an error.
TSqliteDBLogonOption &AsSqlite(TDBLogonOption &o) {
  auto *s = dynamic_cast<TSqliteDBLogonOption *>(&o);
  if (!s) throw Error("The SQLite logon panel needs SQLite logon settings");
  return *s;
}
std::string S(const QString &s) { return s.toStdString(); }
} // namespace

TSqliteLogonForm::TSqliteLogonForm() : ui_(std::make_unique<Ui::TSqliteLogonForm>()) {
  ui_->setupUi(this);
  BindCommonControls();
  // Stays hidden until InitForConnection can ask which side the panel serves.
  ui_->btnNew->setVisible(false);
  connect(ui_->btnNew, &QPushButton::clicked, this, [this] { NewClicked(); });
  connect(ui_->btnBrowse, &QToolButton::clicked, this, [this] { BrowseClicked(); });
}

TSqliteLogonForm::~TSqliteLogonForm() = default;

void TSqliteLogonForm::InitForConnection() {
  TLogonPanel::InitForConnection();
  ui_->btnNew->setVisible(IsTarget());
}

void TSqliteLogonForm::ShowOption(const TDBLogonOption &option) {
  // The cast only serves to share AsSqlite with StoreOption; the option is read here and not
  // changed.
  auto &o = AsSqlite(const_cast<TDBLogonOption &>(option));
  ui_->edtDatabase->setText(QString::fromStdString(o.Database));
  ui_->edtPassword->setText(QString::fromStdString(o.Password));
  ui_->chkSavePassword->setChecked(o.SavePassword);
  // The option holds this flag as text, so it is parsed here with true as the default and written
  // back as "True" or "False" in StoreOption.
  ui_->chkUseUnicode->setChecked(StrToBoolDef(o.UseUnicode, true));
}

void TSqliteLogonForm::StoreOption(TDBLogonOption &option) {
  auto &o = AsSqlite(option);
  o.Database = Trim(S(ui_->edtDatabase->text()));
  o.Password = S(ui_->edtPassword->text());
  o.SavePassword = ui_->chkSavePassword->isChecked();
  o.UseUnicode = ui_->chkUseUnicode->isChecked() ? "True" : "False";
}

// A name made only of spaces counts as empty, in line with the trimming in StoreOption.
bool TSqliteLogonForm::CheckInput() {
  if (!Trim(S(ui_->edtDatabase->text())).empty()) return true;
  ShowWarning(this, "Please input Sqlite file name.");
  ui_->edtDatabase->setFocus();
  return false;
}

void TSqliteLogonForm::CreateDatabaseFile(const std::string &path) {
  const std::string dir = ExtractFileDir(path);
  // A bare file name has no folder part and skips this check.
  if (!dir.empty() && !DirectoryExists(dir))
    throw Error("Can not create the SQLite file " + path + ": the folder " + dir + " does not exist.",
                ErrorKind::Connect);
  // A separate connection of the same provider does the creating, so the panel's own connection
  // and its options stay untouched. It is released when the function ends, also after an error.
  std::unique_ptr<TDBConnection> creator = TDBConnection::Create(GetConnection()->ProviderName());
  creator->SetDatabase(path);
  creator->SpecificOptions().SetValue("ForceCreateDatabase", "True");
  creator->SpecificOptions().SetValue("Direct", "True");
  try {
    creator->Connect();
    // Writes the header, so that the file is a database from now on.
    creator->ExecSQL("PRAGMA user_version = 0");
    creator->Disconnect();
  } catch (const std::exception &e) {
    // Adds the path to the message and gives failures of connecting and of writing the same error
    // kind.
    throw Error("Can not create the SQLite file " + path + ": " + e.what(), ErrorKind::Connect);
  }
  GlobalLog().Info("Created SQLite file " + path);
}

void TSqliteLogonForm::BeforeConnect() {
  const std::string path = Trim(S(ui_->edtDatabase->text()));
  // An existing file is left as it is, and a missing source file is not created here.
  if (IsTarget() && !FileExists(path)) CreateDatabaseFile(path);
}

void TSqliteLogonForm::ConnectDatabase() {
  // No encryption extension is linked: a password can't open anything.
  if (!Trim(GetLogonOption()->Password).empty())
    throw Error("This build opens unencrypted SQLite files only: leave the password empty.", ErrorKind::Connect);
  TLogonPanel::ConnectDatabase();
  try {
    // Opening is lazy; the first read tells whether the file is an SQLite database.
    GetConnection()->ExecSQL("select count(*) from sqlite_master");
  } catch (const std::exception &e) {
    // The connection has been opened by now, so it is closed before the error goes out; otherwise
    // a failed logon would leave it connected.
    GetConnection()->Disconnect();
    throw Error("Can not open " + GetConnection()->Database() + " as an SQLite database: " + e.what(),
                ErrorKind::Connect);
  }
}

std::string TSqliteLogonForm::ErrorDetail() const { return "  Sqlite file: " + Trim(S(ui_->edtDatabase->text())); }

void TSqliteLogonForm::NewClicked() {
  TFileRequest request;
  request.save = true;
  request.title = "New SQLite File";
  request.filter = QtFilter(FileFilter);
  request.defaultExtension = "db";
  request.parent = this;
  const std::string path = AskFileName(request);
  if (path.empty()) return;
  // Shown before the file is made, so the chosen path stays in the box even if creation fails.
  // Picking an existing file only selects it; nothing is overwritten.
  ui_->edtDatabase->setText(QString::fromStdString(path));
  try {
    if (!FileExists(path)) CreateDatabaseFile(path);
  } catch (const std::exception &e) {
    ReportError(e.what());
  }
}

void TSqliteLogonForm::BrowseClicked() {
  TFileRequest request;
  request.title = "Sqlite File";
  request.filter = QtFilter(FileFilter);
  request.defaultExtension = "db";
  request.directory = ExtractFileDir(Trim(S(ui_->edtDatabase->text())));
  request.parent = this;
  const std::string path = AskFileName(request);
  if (!path.empty()) ui_->edtDatabase->setText(QString::fromStdString(path));
}

// Makes the panel available by its class name; the factory ignores its argument. This has to run
// before the name is looked up.
void RegisterSqliteLogonForm() {
  TRttiUtil::RegisterComponent(TRttiUtil::QualifiedName("TSqliteLogonForm"),
                               [](void *) { return std::unique_ptr<TObject>(new TSqliteLogonForm()); });
}

} // namespace tabuvert
