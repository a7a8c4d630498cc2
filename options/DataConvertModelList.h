#pragma once
// The options models of a session in their fixed order (conversion type, source set,
// destination set, item map, rows select, misc). The list owns them; it writes, reads,
// compares and describes them in that order.
#include <memory>
#include <string>
#include <vector>

#include "options/DataConvertModel.h"
#include "options/RecentFileList.h"
#include "options/SessionFileSetting.h"

namespace tabuvert {

class TDataConvertModelList {
public:
  // Appends a model and returns it (still owned by the list).
  template <class T> T *Add(std::unique_ptr<T> model) {
    T *raw = model.get();
    models_.push_back(std::move(model));
    return raw;
  }
  size_t Count() const { return models_.size(); }
  TDataConvertModel &operator[](size_t i) const { return *models_[i]; }

  // Each model's keys into the same section, in order; the file is written once.
  void SaveToFile(const std::string &fileName, const std::string &sectionName) const;
  // Each model's LoadFromFile, then its Refresh, in order.
  void LoadFromFile(const std::string &fileName, const std::string &sectionName);
  // Same number of models, and each model of other IsSame the model at its position.
  bool IsSame(const TDataConvertModelList &other) const;
  // The models' descriptions, in order.
  std::vector<std::string> GetDescriptions() const;

  // Saves a session file: an existing file is first copied to fileName + ".bak" (replacing
  // an older backup), the file joins the kind's recent list (when given), then every model
  // writes its keys into the kind's section. A failing backup or write raises Error.
  void SaveSessionFile(const std::string &fileName, const TSessionFileSetting &setting, TRecentFileList *recent) const;
  // Loads a session file: it joins the recent list (when given), then every model is read
  // from the kind's section and refreshed, in order.
  void LoadSessionFile(const std::string &fileName, const TSessionFileSetting &setting, TRecentFileList *recent);

private:
  std::vector<std::unique_ptr<TDataConvertModel>> models_;
};

} // namespace tabuvert
