// FakeMods' model and its slots.
#include "tests/support/fake_mods.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

// Copies text into a fixed char array of the table's structs. The array reference lets N come from
// the field itself, and snprintf cuts to N - 1 characters plus the terminator: "abcdefgh" in an
// 8-byte field is stored as "abcdefg". The "%s" keeps percent signs in the text literal.
template <size_t N>
void put(char (&dst)[N], const std::string& s) {
  snprintf(dst, N, "%s", s.c_str());
}

// Gives a null pointer a visible form in the log, so a test can tell a null argument from an empty
// one. Slots that store arg's result keep the text "(null)" as well.
std::string arg(const char* s) { return s ? s : "(null)"; }

// Names by position: without() clears the 8 bytes at offset 8 * n for entry n, so this order must
// follow the layout of MxuModsService. Entry 30 covers two fields, feature_flag and async_prepare.
// A new slot needs its name here and a larger bound in without().
const char* const kEntryNames[33] = {"user_data",
                                     "package_count",
                                     "get_package",
                                     "get_package_option",
                                     "get_option_choice",
                                     "version_count",
                                     "get_version",
                                     "install_package",
                                     "remove_package",
                                     "set_package_enabled",
                                     "select_version",
                                     "set_package_option",
                                     "commit_selection",
                                     "last_error",
                                     "feature_count",
                                     "get_feature",
                                     "get_feature_option",
                                     "get_feature_option_choice",
                                     "set_feature_enabled",
                                     "set_feature_option",
                                     "problem_count",
                                     "get_problem",
                                     "package_ext",
                                     "package_label",
                                     "apply_mod_list",
                                     "resource_count",
                                     "get_resource",
                                     "set_resource_path",
                                     "failed_package_count",
                                     "get_failed_package",
                                     "feature_flag",
                                     "begin_prepare",
                                     "poll_prepare"};

// Shared by package and feature options. The choices themselves are not copied, just their number;
// the caller fetches them one at a time by index through choice().
void fill_option(MxuModOption* out, const FakeMods::Option& o) {
  put(out->id, o.id);
  put(out->label, o.label);
  put(out->help, o.help);
  put(out->group, o.group);
  put(out->value, o.value);
  out->kind = o.kind;
  out->min = o.min;
  out->max = o.max;
  out->step = o.step;
  out->choice_count = (int32_t)o.choices.size();
  out->read_only = o.read_only;
}

// The output holds eight links, so the ninth and later ones are dropped and the count stays at 8.
// Entries past the count are not written and keep what the caller had there.
void fill_links(MxuModLink (&out)[8], int32_t* count, const FakeMods::Package& p) {
  int n = 0;
  for (const auto& l : p.links) {
    if (n == 8) break;
    put(out[n].name, l.first);
    put(out[n].url, l.second);
    n++;
  }
  *count = n;
}

// Serves both the problems of a feature and the failed package files, which share one model type.
void fill_problem(MxuModProblem* out, const FakeMods::Problem& p) {
  out->severity = p.severity;
  put(out->subject, p.subject);
  put(out->message, p.message);
  put(out->related_package, p.related_package);
  put(out->related_feature, p.related_feature);
}

}  // namespace

// Seeds one package with three features that differ on purpose: one enabled with an integer
// option, one blocked by a missing folder, one hidden. Options, resources and problems are filled
// by position, so a field inserted in the header's structs shifts the values here.
FakeMods::FakeMods() {
  Package hd;
  hd.id = "vorn.hd";
  hd.name = "HD Palette";
  hd.description = "A brighter palette.";
  hd.versions = {"1.0.0", "1.1.0"};
  hd.version = "1.1.0";
  hd.options = {{"tint", "Tint", "How warm the colours look", "", "warm", 1, 0, 0, 1, {{"warm", "Warm"}, {"cold", "Cold"}}, 0}};
  Feature pal;
  pal.id = "palette";
  pal.name = "Palette";
  pal.category = "Graphics";
  pal.enabled = 1;
  // Kind 2 is an integer option: value 50 in the range 0 to 100, step 5, no choices. The value is
  // kept as text whatever the kind.
  pal.options = {{"strength", "Strength", "", "", "50", 2, 0, 100, 5, {}, 0}};
  hd.features.push_back(pal);
  Feature music;
  music.id = "remix";
  music.name = "Remixed music";
  // A required folder that is not verified yet. The problem below belongs to the same feature and
  // goes away once set_resource_path gets a path for "ost".
  music.resources = {{"ost", "Soundtrack folder", "The remix files", "", "", "", "", "folder", 1, 0}};
  music.problems = {{2, "ost", "Choose the soundtrack folder.", "vorn.hd", "remix"}};
  hd.features.push_back(music);
  Feature dev;
  dev.id = "debug";
  dev.name = "Debug overlay";
  dev.hidden = 1;
  dev.maturity = 2;
  hd.features.push_back(dev);
  // push_back copies, so hd must be complete here; later changes to the local would not reach the
  // model.
  packages.push_back(hd);
  failed = {{2, "broken.kelvar", "The package manifest is missing.", "", ""}};
}

// Counts log entries that are the name alone or the name followed by "(". Thus "get_package"
// counts "get_package(0)" but not "get_package_option(0)". The lock is needed because a slot on
// another thread may be appending to the log.
int FakeMods::calls(const char* name) const {
  std::lock_guard<std::mutex> lock(mu_);
  int n = 0;
  const size_t len = strlen(name);
  for (const auto& e : log)
    if (!e.compare(0, len, name) && (e.size() == len || e[len] == '(')) n++;
  return n;
}

// The flag changes under the mutex the waiter holds while testing it, so the wake-up cannot be
// lost. The flag stays set: a later Latch commit on the same object goes straight through.
void FakeMods::release() {
  std::lock_guard<std::mutex> lock(mu_);
  released_ = true;
  cv_.notify_all();
}

// Returns the first package with this id, or null for a null or unknown id. The pointer goes into
// the packages vector, so installing or removing a package can invalidate it.
FakeMods::Package* FakeMods::find(const char* id) {
  for (auto& p : packages)
    if (id && p.id == id) return &p;
  return nullptr;
}

// Looks a feature up inside one package, so the same feature id may exist in two packages. Hidden
// features are found here too; hiding affects the indexed list alone.
FakeMods::Feature* FakeMods::find(const char* package, const char* feature) {
  Package* p = find(package);
  if (!p) return nullptr;
  for (auto& f : p->features)
    if (feature && f.id == feature) return &f;
  return nullptr;
}

// The static functions behind the table. user_data leads each back to its FakeMods; a slot first
// logs its call, then reads or changes the model. Index getters return 0 and leave the output
// alone when the index or id is not found, and a failing change may leave its reason in error for
// last_error to hand out.
struct FakeModsSlots {
  static FakeMods* F(void* ud) { return static_cast<FakeMods*>(ud); }
  // The lock is dropped on return, before the slot's body runs. commit_selection depends on that,
  // since its Latch case takes the same mutex again.
  static void note(FakeMods* f, const std::string& e) {
    std::lock_guard<std::mutex> lock(f->mu_);
    f->log.push_back(e);
  }
  // Features the table lists (hidden ones left out under feature_flag).
  static std::vector<std::pair<FakeMods::Package*, FakeMods::Feature*>> features(FakeMods* f) {
    // Rebuilt for each call from the model's feature_flag, so feature indices shift when the flag
    // changes. With the seeded package the flag gives palette and remix; without it, debug follows
    // as index 2. The flag read here is the model's, not the copy in a table.
    std::vector<std::pair<FakeMods::Package*, FakeMods::Feature*>> out;
    for (auto& p : f->packages)
      for (auto& x : p.features)
        if (!(f->feature_flag && x.hidden)) out.push_back({&p, &x});
    return out;
  }

  static int package_count(void* ud) {
    note(F(ud), "package_count");
    return (int)F(ud)->packages.size();
  }
  // Fills the record from the package at this index. Strings longer than their fields are cut by
  // put, and has_warning follows from the warning text being non-empty.
  static int get_package(void* ud, int i, MxuModPackage* out) {
    FakeMods* f = F(ud);
    note(f, "get_package(" + std::to_string(i) + ")");
    if (i < 0 || i >= (int)f->packages.size()) return 0;
    const FakeMods::Package& p = f->packages[i];
    put(out->id, p.id);
    put(out->version, p.version);
    put(out->name, p.name);
    put(out->author, p.author);
    put(out->description, p.description);
    put(out->license, p.license);
    put(out->warning, p.warning);
    fill_links(out->links, &out->link_count, p);
    put(out->source_label, p.source_label);
    put(out->source_url, p.source_url);
    out->enabled = p.enabled;
    out->option_count = (int32_t)p.options.size();
    out->removable = p.removable;
    out->has_warning = !p.warning.empty();
    return 1;
  }
  static int get_package_option(void* ud, const MxuModPackage* pkg, int i, MxuModOption* out) {
    FakeMods* f = F(ud);
    note(f, "get_package_option(" + std::to_string(i) + ")");
    // Only the id of the caller's record is used, so a record fetched before an update still finds
    // its package. A null record finds nothing.
    FakeMods::Package* p = f->find(pkg ? pkg->id : nullptr);
    if (!p || i < 0 || i >= (int)p->options.size()) return 0;
    fill_option(out, p->options[i]);
    return 1;
  }
  // Accepts a null option, which lets callers pass the result of option() straight in; that and a
  // bad index both give 0.
  static int choice(const FakeMods::Option* o, int i, MxuModChoice* out) {
    if (!o || i < 0 || i >= (int)o->choices.size()) return 0;
    put(out->value, o->choices[i].first);
    put(out->label, o->choices[i].second);
    return 1;
  }
  // Matches by id only, so the rest of the caller's option record may be out of date.
  static const FakeMods::Option* option(std::vector<FakeMods::Option>& list, const MxuModOption* o) {
    for (auto& x : list)
      if (o && x.id == o->id) return &x;
    return nullptr;
  }
  static int get_option_choice(void* ud, const MxuModPackage* pkg, const MxuModOption* opt, int i, MxuModChoice* out) {
    FakeMods* f = F(ud);
    note(f, "get_option_choice(" + std::to_string(i) + ")");
    FakeMods::Package* p = f->find(pkg ? pkg->id : nullptr);
    return p ? choice(option(p->options, opt), i, out) : 0;
  }
  static int version_count(void* ud, const MxuModPackage* pkg) {
    note(F(ud), "version_count");
    FakeMods::Package* p = F(ud)->find(pkg ? pkg->id : nullptr);
    return p ? (int)p->versions.size() : 0;
  }
  static int get_version(void* ud, const MxuModPackage* pkg, int i, MxuModVersion* out) {
    note(F(ud), "get_version(" + std::to_string(i) + ")");
    FakeMods::Package* p = F(ud)->find(pkg ? pkg->id : nullptr);
    if (!p || i < 0 || i >= (int)p->versions.size()) return 0;
    put(out->version, p->versions[i]);
    // The comparison is with the selected version, so after select_version the mark moves without
    // the list being changed.
    out->current = p->versions[i] == p->version;
    return 1;
  }
  static int install_package(void* ud, const char* path) {
    FakeMods* f = F(ud);
    note(f, "install_package(" + arg(path) + ")");
    std::string s = arg(path);
    // Accepts by file ending alone; nothing is opened. compare gives non-zero on a difference, and
    // the size test must come first because the start offset would otherwise wrap. With ".kelvar",
    // "/tmp/a.kelvar" is compared from offset 6 and passes.
    if (s.size() < f->package_ext.size() || s.compare(s.size() - f->package_ext.size(), std::string::npos, f->package_ext)) {
      f->error = "That file is not a mod package.";
      return 0;
    }
    FakeMods::Package p;
    const size_t slash = s.find_last_of('/');
    // The id is the part after the last slash, or the whole text without one: "/tmp/a.kelvar" has
    // its slash at 4 and gives "a.kelvar". The name shown is the same.
    p.id = s.substr(slash == std::string::npos ? 0 : slash + 1);
    p.name = p.id;
    p.versions = {"1.0.0"};
    p.version = "1.0.0";
    f->packages.push_back(p);
    return 1;
  }
  static int remove_package(void* ud, const MxuModPackage* pkg, const char* version) {
    FakeMods* f = F(ud);
    note(f, "remove_package(" + arg(version) + ")");
    // Removes the whole package whatever version is named; the version appears in the log only.
    // Returning right after erase matters, as the loop's index no longer fits the shortened
    // vector.
    for (size_t i = 0; i < f->packages.size(); i++)
      if (pkg && f->packages[i].id == pkg->id && f->packages[i].removable) {
        f->packages.erase(f->packages.begin() + (long)i);
        return 1;
      }
    f->error = "The package cannot be removed.";
    return 0;
  }
  static int set_package_enabled(void* ud, const MxuModPackage* pkg, int on) {
    note(F(ud), "set_package_enabled(" + std::to_string(on) + ")");
    FakeMods::Package* p = F(ud)->find(pkg ? pkg->id : nullptr);
    if (!p) return 0;
    p->enabled = on != 0;
    return 1;
  }
  static int select_version(void* ud, const MxuModPackage* pkg, const MxuModVersion* v) {
    note(F(ud), "select_version(" + arg(v ? v->version : nullptr) + ")");
    FakeMods::Package* p = F(ud)->find(pkg ? pkg->id : nullptr);
    if (!p || !v) return 0;
    // An uninstalled version is refused, so version stays one of the listed ones. The refusal sets
    // no error text.
    for (const auto& x : p->versions)
      if (x == v->version) {
        p->version = x;
        return 1;
      }
    return 0;
  }
  // Common to package and feature options. The value is stored as given: it is not checked against
  // the choices or the range, so a test sees exactly what the launcher sent. An unknown option
  // fails without touching error.
  static int set_option(FakeMods* f, std::vector<FakeMods::Option>& list, const MxuModOption* opt, const char* value) {
    for (auto& x : list)
      if (opt && x.id == opt->id) {
        if (x.read_only) {
          f->error = "This option is read-only.";
          return 0;
        }
        x.value = arg(value);
        return 1;
      }
    return 0;
  }
  static int set_package_option(void* ud, const MxuModPackage* pkg, const MxuModOption* opt, const char* value) {
    note(F(ud), "set_package_option(" + arg(value) + ")");
    FakeMods::Package* p = F(ud)->find(pkg ? pkg->id : nullptr);
    return p ? set_option(F(ud), p->options, opt, value) : 0;
  }
  static int commit_selection(void* ud, const char* launch_path) {
    FakeMods* f = F(ud);
    note(f, "commit_selection(" + arg(launch_path) + ")");
    // The test picks the outcome beforehand through commit. The call is already logged at this
    // point, so even a commit that throws or blocks can be counted.
    switch (f->commit) {
      case FakeMods::Commit::Ok: f->committed = arg(launch_path); return 1;
      case FakeMods::Commit::FailText: f->error = "The remix folder is missing."; return 0;
      // Clears the text so that last_error returns an empty string instead of the reason of an
      // earlier failure.
      case FakeMods::Commit::FailSilent: f->error.clear(); return 0;
      case FakeMods::Commit::Throw: throw std::runtime_error("commit blew up");
      case FakeMods::Commit::Latch: {
        // wait gives the mutex up while blocked, so calls() and slots used from other threads can
        // still reach the log. The predicate covers both a release() that came first and a
        // spurious wake-up.
        std::unique_lock<std::mutex> lock(f->mu_);
        f->cv_.wait(lock, [f] { return f->released_; });
        f->committed = arg(launch_path);
        return 1;
      }
    }
    // Reached only if commit holds a value outside the enum.
    return 0;
  }
  static const char* last_error(void* ud) {
    note(F(ud), "last_error");
    // Points into the model's own string, so the text must be read or copied before a later slot
    // changes error.
    return F(ud)->error.c_str();
  }
  static int feature_count(void* ud) {
    note(F(ud), "feature_count");
    return (int)features(F(ud)).size();
  }
  static int get_feature(void* ud, int i, MxuModFeature* out) {
    FakeMods* f = F(ud);
    note(f, "get_feature(" + std::to_string(i) + ")");
    // The index counts across all packages, through the same filtered list that feature_count
    // measures. Author, links and source come from the owning package, while the warning is the
    // feature's own.
    auto list = features(f);
    if (i < 0 || i >= (int)list.size()) return 0;
    const FakeMods::Package& p = *list[i].first;
    const FakeMods::Feature& x = *list[i].second;
    put(out->id, x.id);
    put(out->package_id, p.id);
    put(out->package_version, p.version);
    put(out->package_name, p.name);
    put(out->name, x.name);
    put(out->author, p.author);
    put(out->description, x.description);
    put(out->category, x.category);
    fill_links(out->links, &out->link_count, p);
    put(out->source_label, p.source_label);
    put(out->source_url, p.source_url);
    put(out->warning, x.warning);
    out->has_warning = !x.warning.empty();
    out->enabled = x.enabled;
    out->option_count = (int32_t)x.options.size();
    out->camera_controls = x.camera_controls;
    out->hidden = x.hidden;
    out->maturity = x.maturity;
    return 1;
  }
  static int get_feature_option(void* ud, const char* pkg, const char* feat, int i, MxuModOption* out) {
    note(F(ud), "get_feature_option(" + std::to_string(i) + ")");
    FakeMods::Feature* x = F(ud)->find(pkg, feat);
    if (!x || i < 0 || i >= (int)x->options.size()) return 0;
    fill_option(out, x->options[i]);
    return 1;
  }
  static int get_feature_option_choice(void* ud, const char* pkg, const char* feat, const MxuModOption* opt, int i,
                                       MxuModChoice* out) {
    note(F(ud), "get_feature_option_choice(" + std::to_string(i) + ")");
    FakeMods::Feature* x = F(ud)->find(pkg, feat);
    return x ? choice(option(x->options, opt), i, out) : 0;
  }
  static int set_feature_enabled(void* ud, const char* pkg, const char* feat, int on) {
    note(F(ud), "set_feature_enabled(" + arg(feat) + "," + std::to_string(on) + ")");
    FakeMods::Feature* x = F(ud)->find(pkg, feat);
    if (!x) return 0;
    // A feature with refuse_off set can be switched on but not off; its text becomes the error and
    // the state stays as it was.
    if (!on && !x->refuse_off.empty()) {
      F(ud)->error = x->refuse_off;
      return 0;
    }
    x->enabled = on != 0;
    return 1;
  }
  static int set_feature_option(void* ud, const char* pkg, const char* feat, const MxuModOption* opt,
                                const char* value) {
    note(F(ud), "set_feature_option(" + arg(value) + ")");
    FakeMods::Feature* x = F(ud)->find(pkg, feat);
    return x ? set_option(F(ud), x->options, opt, value) : 0;
  }
  static int problem_count(void* ud, const char* pkg, const char* feat) {
    note(F(ud), "problem_count");
    FakeMods::Feature* x = F(ud)->find(pkg, feat);
    return x ? (int)x->problems.size() : 0;
  }
  static int get_problem(void* ud, const char* pkg, const char* feat, int i, MxuModProblem* out) {
    note(F(ud), "get_problem(" + std::to_string(i) + ")");
    FakeMods::Feature* x = F(ud)->find(pkg, feat);
    if (!x || i < 0 || i >= (int)x->problems.size()) return 0;
    fill_problem(out, x->problems[i]);
    return 1;
  }
  static int apply_mod_list(void* ud, const char* game_path) {
    FakeMods* f = F(ud);
    note(f, "apply_mod_list(" + arg(game_path) + ")");
    f->applied = arg(game_path);
    // The path is recorded even when the scripted answer reports a failure.
    return f->apply_answer;
  }
  static int resource_count(void* ud, const char* pkg, const char* feat) {
    note(F(ud), "resource_count");
    FakeMods::Feature* x = F(ud)->find(pkg, feat);
    return x ? (int)x->resources.size() : 0;
  }
  static int get_resource(void* ud, const char* pkg, const char* feat, int i, MxuModResource* out) {
    note(F(ud), "get_resource(" + std::to_string(i) + ")");
    FakeMods::Feature* x = F(ud)->find(pkg, feat);
    if (!x || i < 0 || i >= (int)x->resources.size()) return 0;
    const FakeMods::Resource& r = x->resources[i];
    put(out->id, r.id);
    put(out->name, r.name);
    put(out->description, r.description);
    put(out->path, r.path);
    put(out->status, r.status);
    put(out->patterns, r.patterns);
    put(out->filter_label, r.filter_label);
    put(out->kind, r.kind);
    out->required = r.required;
    out->verified = r.verified;
    return 1;
  }
  static int set_resource_path(void* ud, const char* pkg, const char* feat, const char* res, const char* path) {
    note(F(ud), "set_resource_path(" + arg(res) + "," + arg(path) + ")");
    FakeMods::Feature* x = F(ud)->find(pkg, feat);
    if (!x) return 0;
    for (auto& r : x->resources)
      if (res && r.id == res) {
        r.path = arg(path);
        // A non-empty path counts as found; the disk is not consulted. Passing "" takes the
        // verified mark and the status away again.
        r.verified = !r.path.empty();
        r.status = r.verified ? "Found." : "";
        // Drops the feature's whole problem list, not just the entry for this resource. Clearing
        // the path later does not bring the problems back.
        if (r.verified) x->problems.clear();
        return 1;
      }
    return 0;
  }
  static int failed_package_count(void* ud) {
    note(F(ud), "failed_package_count");
    return (int)F(ud)->failed.size();
  }
  static int get_failed_package(void* ud, int i, MxuModProblem* out) {
    note(F(ud), "get_failed_package(" + std::to_string(i) + ")");
    if (i < 0 || i >= (int)F(ud)->failed.size()) return 0;
    fill_problem(out, F(ud)->failed[i]);
    return 1;
  }
  static int begin_prepare(void* ud, const char* launch_path) {
    note(F(ud), "begin_prepare(" + arg(launch_path) + ")");
    // Returns what the test set and starts no work. poll_prepare likewise hands out prepare_state
    // as it stands, so a test moves the preparation along by changing that field.
    return F(ud)->begin_prepare_answer;
  }
  static uint64_t poll_prepare(void* ud) {
    note(F(ud), "poll_prepare");
    return F(ud)->prepare_state;
  }
};

// The table holds a pointer to this object, so the FakeMods must outlive it. The const_cast is
// needed because the slots log and change the model through user_data although table() is const.
MxuModsService FakeMods::table() const {
  using S = FakeModsSlots;
  MxuModsService t;
  // Zeroes the whole struct first, so a field that is not assigned below reads as null or 0.
  memset(&t, 0, sizeof t);
  t.user_data = const_cast<FakeMods*>(this);
  t.package_count = S::package_count;
  t.get_package = S::get_package;
  t.get_package_option = S::get_package_option;
  t.get_option_choice = S::get_option_choice;
  t.version_count = S::version_count;
  t.get_version = S::get_version;
  t.install_package = S::install_package;
  t.remove_package = S::remove_package;
  t.set_package_enabled = S::set_package_enabled;
  t.select_version = S::select_version;
  t.set_package_option = S::set_package_option;
  t.commit_selection = S::commit_selection;
  t.last_error = S::last_error;
  t.feature_count = S::feature_count;
  t.get_feature = S::get_feature;
  t.get_feature_option = S::get_feature_option;
  t.get_feature_option_choice = S::get_feature_option_choice;
  t.set_feature_enabled = S::set_feature_enabled;
  t.set_feature_option = S::set_feature_option;
  t.problem_count = S::problem_count;
  t.get_problem = S::get_problem;
  // These two point into the object's strings, and the flags further down are copied. Set
  // package_ext, package_label, feature_flag and async_prepare before calling table(); a table
  // made earlier does not follow such a change.
  t.package_ext = package_ext.c_str();
  t.package_label = package_label.c_str();
  t.apply_mod_list = S::apply_mod_list;
  t.resource_count = S::resource_count;
  t.get_resource = S::get_resource;
  t.set_resource_path = S::set_resource_path;
  t.failed_package_count = S::failed_package_count;
  t.get_failed_package = S::get_failed_package;
  t.feature_flag = feature_flag;
  t.async_prepare = async_prepare;
  t.begin_prepare = S::begin_prepare;
  t.poll_prepare = S::poll_prepare;
  return t;
}

// Clears named slots in a fresh table and leaves the model alone. A name that is not in
// kEntryNames is ignored without notice, so a misspelt one leaves the table complete.
MxuModsService FakeMods::without(std::initializer_list<const char*> slots) const {
  MxuModsService t = table();
  for (const char* name : slots)
    for (int n = 1; n < 33; n++)
      if (!strcmp(kEntryNames[n], name)) {
        // This position is two integers sharing 8 bytes rather than one pointer, so both are
        // cleared by name.
        if (n == 30) {
          t.feature_flag = 0;
          t.async_prepare = 0;
        } else {
          // For "get_package", entry 2, this clears bytes 16 to 23, which makes the function
          // pointer null.
          memset(reinterpret_cast<char*>(&t) + 8 * n, 0, 8);
        }
      }
  return t;
}
