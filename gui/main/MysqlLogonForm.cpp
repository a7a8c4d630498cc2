/*
 * Shows and stores MySQL logon settings in a form panel, and picks or lists databases by asking
 * the server. Settings travel two ways: ShowOption copies them into the widgets and StoreOption
 * copies the widgets back. During a logon, ConnectDatabase may choose a database and remember it
 * in chosenDatabase_, from which AfterConnected updates the combo box and the settings. Filling
 * the drop-down works apart from that, over a separate connection and, when SSH is on, through the
 * panel's tunnel.
 */
#include "gui/main/MysqlLogonForm.h"

#include <QAbstractItemView>
#include <QKeyEvent>

#include "db/DBDictionary.h"
#include "db/DBObjectFactory.h"
#include "db/SSHConnection.h"
#include "db/access/DBConnection.h"
#include "gui/Ask.h"
#include "gui/Background.h"
#include "gui/GuiConfig.h"
#include "kinds/mysql/MysqlDBLogonOption.h"
#include "platform/Error.h"
#include "platform/StrUtil.h"
#include "ui_MysqlLogonForm.h"

namespace tabuvert {

namespace {
// Casts the general settings to the MySQL ones and throws for any other kind, so callers can use
// the result without a check.
const TMysqlDBLogonOption &AsMysql(const TDBLogonOption &o) {
  auto *m = dynamic_cast<const TMysqlDBLogonOption *>(&o);
  if (!m) throw Error("The MySQL logon panel needs MySQL logon settings");
  return *m;
}
// Reuses the check of the const version. Casting const away is valid here because the caller
// passed a non-const object.
TMysqlDBLogonOption &AsMysql(TDBLogonOption &o) {
  return const_cast<TMysqlDBLogonOption &>(AsMysql(static_cast<const TDBLogonOption &>(o)));
}
QString Q(const std::string &s) { return QString::fromStdString(s); }
std::string S(const QString &s) { return s.toStdString(); }
} // namespace

TMysqlLogonForm::TMysqlLogonForm() : ui_(std::make_unique<Ui::TMysqlLogonForm>()) {
  ui_->setupUi(this);
  BindCommonControls();
  connect(ui_->chkUseSSH, &QCheckBox::toggled, this, [this] { UpdateSSHFields(); });
  // The database list is read when the drop-down opens.
  ui_->cbbDatabase->view()->installEventFilter(this);
  ui_->cbbDatabase->installEventFilter(this);
  // The toggled signal fires only on a change, so the initial state of the SSH fields has to be
  // set by hand.
  UpdateSSHFields();
}

TMysqlLogonForm::~TMysqlLogonForm() = default;

bool TMysqlLogonForm::eventFilter(QObject *watched, QEvent *event) {
  // A mouse press on the combo box or Alt+Down opens the list: fill it first.
  if (watched == ui_->cbbDatabase &&
      (event->type() == QEvent::MouseButtonPress ||
       (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->modifiers() & Qt::AltModifier))) {
    // Skips the server round trip while the text is still what the last fill left. After picking
    // "test" where the fill left "shop", the next opening reads the list again. A failed first
    // fill leaves filledOnce_ false, so the next press tries again.
    if (!filledOnce_ || ui_->cbbDatabase->currentText() != lastFilledText_) FillDatabases();
  }
  return TLogonPanel::eventFilter(watched, event);
}

void TMysqlLogonForm::UpdateSSHFields() {
  const bool on = ui_->chkUseSSH->isChecked();
  for (QWidget *w : {static_cast<QWidget *>(ui_->edtSSHHost), static_cast<QWidget *>(ui_->edtSSHPort),
                     static_cast<QWidget *>(ui_->edtSSHUserName), static_cast<QWidget *>(ui_->edtSSHPassword),
                     static_cast<QWidget *>(ui_->chkSSHSavePassword)})
    w->setEnabled(on);
}

void TMysqlLogonForm::ShowDefaults() {
  ui_->edtUsername->setText("root");
  ui_->edtPassword->clear();
  ui_->edtServer->setText("localhost");
  ui_->cbbDatabase->setEditText({});
  ui_->edtPort->setValue(3306);
  ui_->chkUseUnicode->setChecked(true);
}

void TMysqlLogonForm::ShowOption(const TDBLogonOption &option) {
  const TMysqlDBLogonOption &o = AsMysql(option);
  ui_->edtUsername->setText(Q(o.Username));
  ui_->edtPassword->setText(Q(o.Password));
  ui_->chkSavePassword->setChecked(o.SavePassword);
  ui_->edtServer->setText(Q(o.Server));
  ui_->cbbDatabase->setEditText(Q(o.Database));
  // The port is kept as text in the settings but edited as a number; text that gives no number
  // shows as 3306.
  ui_->edtPort->setValue(StrToIntDef(o.Port, 3306));
  ui_->chkUseUnicode->setChecked(StrToBoolDef(o.UseUnicode, true));
  ui_->chkUseSSH->setChecked(o.UseSSH);
  ui_->edtSSHHost->setText(Q(o.SSHOption.SSHHost));
  ui_->edtSSHPort->setValue(o.SSHOption.SSHPort);
  ui_->edtSSHUserName->setText(Q(o.SSHOption.SSHUserName));
  ui_->edtSSHPassword->setText(Q(o.SSHOption.SSHPassword));
  ui_->chkSSHSavePassword->setChecked(o.SSHOption.SSHSavePassword);
  // Needed even after setChecked, which emits no signal when the box already had that state.
  UpdateSSHFields();
}

void TMysqlLogonForm::StoreOption(TDBLogonOption &option) {
  TMysqlDBLogonOption &o = AsMysql(option);
  o.Username = Trim(S(ui_->edtUsername->text()));
  // Passwords are stored untrimmed, unlike names and hosts, because a space may belong to them.
  o.Password = S(ui_->edtPassword->text());
  o.SavePassword = ui_->chkSavePassword->isChecked();
  o.Server = Trim(S(ui_->edtServer->text()));
  o.Database = Trim(S(ui_->cbbDatabase->currentText()));
  o.Port = IntToStr(ui_->edtPort->value());
  // Stored as text, which ShowOption turns back into a check state with StrToBoolDef.
  o.UseUnicode = ui_->chkUseUnicode->isChecked() ? "True" : "False";
  o.UseSSH = ui_->chkUseSSH->isChecked();
  o.SSHOption.SSHHost = Trim(S(ui_->edtSSHHost->text()));
  o.SSHOption.SSHPort = ui_->edtSSHPort->value();
  o.SSHOption.SSHUserName = Trim(S(ui_->edtSSHUserName->text()));
  o.SSHOption.SSHPassword = S(ui_->edtSSHPassword->text());
  o.SSHOption.SSHSavePassword = ui_->chkSSHSavePassword->isChecked();
}

// Checks the server first and the SSH fields only when SSH is on. It stops at the first empty
// field, so one warning appears at a time.
bool TMysqlLogonForm::CheckInput() {
  auto require = [this](QLineEdit *edit, const char *message) {
    if (!Trim(S(edit->text())).empty()) return true;
    ShowWarning(this, message);
    // The page holding the field must be in front before the field can visibly take the focus.
    ui_->pcMysql->setCurrentWidget(edit == ui_->edtServer ? ui_->tsMysql : ui_->tsSSH);
    edit->setFocus();
    return false;
  };
  if (!require(ui_->edtServer, "Please input MySQL Host Address.")) return false;
  if (!ui_->chkUseSSH->isChecked()) return true;
  return require(ui_->edtSSHHost, "Please input SSH Host Address.") &&
         require(ui_->edtSSHUserName, "Please input SSH Username.") &&
         require(ui_->edtSSHPassword, "Please input SSH Password.");
}

// For information_schema, mysql, shop the result is shop; for information_schema, mysql it is
// information_schema, the first listed.
std::string TMysqlLogonForm::ChooseDefaultDatabase(const std::vector<std::string> &databases) {
  for (const auto &d : databases)
    if (!SameText(d, "information_schema") && !SameText(d, "performance_schema") && !SameText(d, "mysql")) return d;
  return databases.empty() ? std::string() : databases.front();
}

void TMysqlLogonForm::ConnectDatabase() {
  // Cleared first, so that AfterConnected can't apply a choice left from an earlier logon.
  chosenDatabase_.clear();
  TLogonPanel::ConnectDatabase();
  TDBConnection *connection = GetConnection();
  // A failed logon, or one that already names a database, needs no choice.
  if (!connection->Connected() || !connection->Database().empty()) return;
  std::unique_ptr<TDBDictionary> dictionary = TDBObjectFactory::CreateDictionary(connection);
  chosenDatabase_ = ChooseDefaultDatabase(dictionary->GetSchemas());
  if (chosenDatabase_.empty()) return;
  // The connection opens its sessions on their database: open it again on the chosen one.
  connection->Disconnect();
  connection->SetDatabase(chosenDatabase_);
  connection->Connect();
}

// Puts the chosen database into both the combo box and the settings, so the two agree with the
// open connection.
void TMysqlLogonForm::AfterConnected() {
  if (chosenDatabase_.empty()) return;
  ui_->cbbDatabase->setEditText(Q(chosenDatabase_));
  AsMysql(*GetLogonOption()).Database = chosenDatabase_;
}

bool TMysqlLogonForm::FillDatabases() {
  TDBConnection *connection = GetConnection();
  TDBLogonOption *option = GetLogonOption();
  TSSHConnection *tunnel = GetSSHConnection();
  // CheckInput comes last because it may show a warning, which makes sense only when the other
  // objects exist.
  if (!connection || !option || !tunnel || !CheckInput()) return false;
  const QString typed = ui_->cbbDatabase->currentText();
  std::vector<std::string> databases;
  try {
    // Widgets are read here and changed only after the background work; the lambda itself touches
    // just the probe, the tunnel and the list.
    StoreOption(*option);
    // A connection of its own, so that an open logon stays as it is.
    std::unique_ptr<TDBConnection> probe = TDBConnection::Create(connection->ProviderName());
    option->WriteConnection(*probe);
    // The typed database may not exist yet or may be half typed, and listing the schemas needs
    // none.
    probe->SetDatabase({});
    probe->SpecificOptions().SetIntValue("ConnectTimeout", TGuiConfig::Current().ConnectTimeout);
    const bool useSSH = option->UseSSH;
    // Remembers whether the tunnel was already open: only a tunnel opened by this call is closed
    // again below.
    const bool tunnelWasOpen = tunnel->IsOpen();
    if (useSSH && !tunnelWasOpen) {
      option->WriteConnectionAndTunnel(*probe, *tunnel);
      probe->SetDatabase({});
    }
    RunInBackground(this, [&] {
      if (useSSH && !tunnelWasOpen) {
        // Must run before the probe is redirected. With server port 3307 the tunnel leads to 3307,
        // and then the probe's port becomes the tunnel's local one.
        tunnel->SetDestPort(probe->Port() > 0 ? probe->Port() : 3306);
        tunnel->OpenTunnel();
      }
      if (useSSH) {
        probe->SetServer("127.0.0.1");
        probe->SetPort(tunnel->LocalPort());
      }
      try {
        probe->Connect();
        databases = TDBObjectFactory::CreateDictionary(probe.get())->GetSchemas();
        probe->Disconnect();
      } catch (...) {
        // Closes the tunnel on failure too, then passes the error on to the outer handler, which
        // reports it.
        if (useSSH && !tunnelWasOpen) tunnel->CloseTunnel();
        throw;
      }
      if (useSSH && !tunnelWasOpen) tunnel->CloseTunnel();
    });
  } catch (const std::exception &e) {
    ReportError(e.what());
    return false;
  }
  // Keeps clearing and refilling from sending change signals for the intermediate states.
  QSignalBlocker block(ui_->cbbDatabase);
  ui_->cbbDatabase->clear();
  for (const auto &d : databases)
    ui_->cbbDatabase->addItem(Q(d));
  int index = ui_->cbbDatabase->findText(typed);
  // A typed name that is not listed gives way to the first entry. With an empty list the index
  // stays -1 and the typed text is put back.
  if (index < 0 && !databases.empty()) index = 0;
  ui_->cbbDatabase->setCurrentIndex(index);
  if (index < 0) ui_->cbbDatabase->setEditText(typed);
  filledOnce_ = true;
  lastFilledText_ = ui_->cbbDatabase->currentText();
  return true;
}

void RegisterMysqlLogonForm() {
  TRttiUtil::RegisterComponent(TRttiUtil::QualifiedName("TMysqlLogonForm"),
                               [](void *) { return std::unique_ptr<TObject>(new TMysqlLogonForm()); });
}

} // namespace tabuvert
