// FakeMods: a whole mods service in process, for tests and the demo host.
// Installed packages with versions and options, the features they add with
// their options, resources and problems, failed package files, and a commit
// that succeeds, fails with or without a text, waits on a latch or throws.
// Every call is logged; slots can be taken away. No files are touched.
#pragma once

#include <condition_variable>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "launcher/mods/mxu_mods_service.h"

class FakeMods {
 public:
  struct Option {
    std::string id, label, help, group, value;
    uint32_t kind = 0;  // 0 switch, 1 choice, 3 text, other integer
    int64_t min = 0, max = 0, step = 1;
    std::vector<std::pair<std::string, std::string>> choices;  // value, label
    int read_only = 0;
  };
  struct Resource {
    std::string id, name, description, path, status, patterns = "*.nes", filter_label, kind = "file";
    int required = 1, verified = 0;
  };
  struct Problem {
    int severity = 2;
    std::string subject, message, related_package, related_feature;
  };
  struct Feature {
    std::string id, name, category, description;
    int enabled = 0, hidden = 0, maturity = 0, camera_controls = 0;
    std::string warning;      // has_warning when set
    std::string refuse_off;   // set: switching it off fails with this text
    std::vector<Option> options;
    std::vector<Resource> resources;
    std::vector<Problem> problems;
  };
  struct Package {
    std::string id, name, author = "Dev", description, license = "MIT", warning;
    std::vector<std::string> versions;  // installed; current is `version`
    std::string version;
    int enabled = 1, removable = 1;
    std::vector<std::pair<std::string, std::string>> links;  // name, URL
    std::string source_label, source_url;
    std::vector<Option> options;
    std::vector<Feature> features;
  };
  enum class Commit { Ok, FailText, FailSilent, Latch, Throw };

  FakeMods();

  MxuModsService table() const;
  MxuModsService without(std::initializer_list<const char*> slots) const;

  std::vector<Package> packages;
  std::vector<Problem> failed;  // package files that could not be loaded
  std::string package_ext = ".kelvar", package_label = "ZUZOvozor mod package (.kelvar)";
  int feature_flag = 1, async_prepare = 0;
  uint64_t prepare_state = 1;
  int begin_prepare_answer = 0;
  Commit commit = Commit::Ok;
  int apply_answer = 1;  // apply_mod_list's answer
  std::string error;     // last_error's text
  std::string applied;   // the text apply_mod_list was given
  std::string committed;

  // The latch a Latch commit waits on; release() lets it finish.
  void release();

  std::vector<std::string> log;
  int calls(const char* name) const;

  // Slot implementations reach the model through these.
  Package* find(const char* id);
  Feature* find(const char* package, const char* feature);

 private:
  mutable std::mutex mu_;  // the commit runs on the launcher's worker
  std::condition_variable cv_;
  bool released_ = false;
  friend struct FakeModsSlots;
};
