#pragma once
// Sessions: one configured conversion that can be saved to and loaded from a session
// file. A TConvertSession holds the six options models in their fixed order (conversion
// type, source set, destination set, item map, rows select, misc) and the conversion item
// the record loop runs; it knows how many items it has and points everything at item i.
#include <memory>
#include <string>

#include "engine/ExecutableSession.h"
#include "options/DataConvertModelList.h"
#include "options/SessionFileSetting.h"

namespace tabuvert {

class TConvertItem;
class TConvertMiscOptions;
class TConvertRowsSelectOptions;
class TConvertSessionObjectFactory;
class TConvertTypeOptions;
class TDestSetOptions;
class TItemMapOptions;
class TRecentFileList;
class TSourceSetOptions;

class TTaskSession {
public:
  // The kind's file setting: its recent-files list lives under its registry key.
  explicit TTaskSession(const TSessionFileSetting &setting = TSessionFileSetting());
  virtual ~TTaskSession();
  TTaskSession(const TTaskSession &) = delete;
  TTaskSession &operator=(const TTaskSession &) = delete;

  // Remembers the file, copies an existing file to file + ".bak", adds the file to the
  // recent list, then SaveModels.
  virtual void SaveToFile(const std::string &fileName);
  // Remembers the file and adds it to the recent list; sessions read their models.
  virtual void LoadFromFile(const std::string &fileName);
  virtual bool IsSame(const TTaskSession &other) const = 0;
  virtual void SaveModels(const std::string &fileName) const = 0;
  virtual bool IsEmpty() const = 0;
  // A new session of the same kind, with default settings.
  virtual std::unique_ptr<TTaskSession> Clone() const = 0;
  virtual std::string GetSummary() const = 0;

  // The file last saved to or loaded from; empty for a new session.
  const std::string &FileName() const { return fileName_; }
  const TSessionFileSetting &FileSetting() const { return setting_; }
  void SetFileSetting(const TSessionFileSetting &setting);
  const std::string &FileFilter() const { return setting_.FileFilter; }
  const std::string &DefaultExt() const { return setting_.DefaultExt; }
  const std::string &SectionName() const { return setting_.SectionName; }
  // The section the models use ("Convert" when the setting names none).
  std::string ModelSection() const { return setting_.ModelSection(); }
  TRecentFileList &RecentFiles() const { return *recent_; }

protected:
  void SetFileName(const std::string &fileName) { fileName_ = fileName; }
  // Adds the file to the recent list; a failing list is logged, never raised.
  void AddToRecent(const std::string &fileName);

private:
  TSessionFileSetting setting_;
  std::unique_ptr<TRecentFileList> recent_;
  std::string fileName_;
};

class TConvertSession : public TTaskSession, public TExecutableSession {
public:
  // A session of the kind of typeOptions (owned from here on); the source-set,
  // destination-set and item-map models come from the factory (not owned; it must outlive
  // the session).
  TConvertSession(TConvertSessionObjectFactory &factory, std::unique_ptr<TConvertTypeOptions> typeOptions,
                  const TSessionFileSetting &setting = TSessionFileSetting());
  ~TConvertSession() override;

  // ---- TExecutableSession ----
  // The item-map model's count.
  int GetItemCount() const override;
  // Points the models at item i and fills the convert item with them.
  void ConfigOne(int i) override;
  // False when the destination writes structure only.
  bool WritesData() const override;
  // After item i ran: the item map's AfterItem.
  void AfterConvertOne(int i) override;
  // Names of the current source and destination items.
  std::string GetSourceItemName() const override;
  std::string GetDestItemName() const override;
  // The current source options' text for summaries and lists.
  std::string GetItemText() const override;
  std::string GetItemSourceName(int i) const override;
  // The plural noun of the items ("tables").
  std::string ItemNoun() const override;
  TConvertItem &ConvertItem() const override { return *item_; }
  std::string SessionFileExt() const override { return DefaultExt(); }

  // ---- TTaskSession ----
  void SaveToFile(const std::string &fileName) override;
  // Reads and refreshes the models in order; an empty conversion type is taken from the
  // file's extension.
  void LoadFromFile(const std::string &fileName) override;
  // Each model's SaveToFile into the kind's section, in order.
  void SaveModels(const std::string &fileName) const override;
  bool IsSame(const TTaskSession &other) const override;
  // False with a file name; else true when the destination set describes nothing or there
  // are no items.
  bool IsEmpty() const override;
  std::unique_ptr<TTaskSession> Clone() const override;
  // "From : " + source set summary + "\r\n" + "To : " + destination set summary.
  std::string GetSummary() const override;

  const TDataConvertModelList &Models() const { return models_; }
  TConvertTypeOptions &TypeOptions() const { return *typeOptions_; }
  TSourceSetOptions *SourceSet() const { return sourceSet_; }
  TDestSetOptions *DestSet() const { return destSet_; }
  TItemMapOptions *ItemMap() const { return itemMap_; }
  TConvertRowsSelectOptions &RowsSelectOptions() const { return *rowsSelect_; }
  TConvertMiscOptions &MiscOptions() const { return *misc_; }
  TConvertSessionObjectFactory &Factory() const { return *factory_; }

protected:
  struct BareTag {};
  // Only the type, rows-select and misc models; for sessions that supply their own items
  // by overriding the executor's operations.
  TConvertSession(BareTag, TConvertSessionObjectFactory *factory, std::unique_ptr<TConvertTypeOptions> typeOptions,
                  const TSessionFileSetting &setting);

private:
  TConvertSessionObjectFactory *factory_;
  TDataConvertModelList models_;
  TConvertTypeOptions *typeOptions_ = nullptr;
  TSourceSetOptions *sourceSet_ = nullptr;
  TDestSetOptions *destSet_ = nullptr;
  TItemMapOptions *itemMap_ = nullptr;
  TConvertRowsSelectOptions *rowsSelect_ = nullptr;
  TConvertMiscOptions *misc_ = nullptr;
  std::unique_ptr<TConvertItem> item_;
};

} // namespace tabuvert
