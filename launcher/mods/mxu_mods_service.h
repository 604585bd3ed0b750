// The mod-package table a host game may supply, and the records its slots
// fill. The launcher reads, installs and applies no package itself; this
// program's launcher state never holds a table.
//
// Sections: records; the table; layout checks; the failure text.
#pragma once

#include <cstddef>
#include <cstdint>

struct MxuModLink {
  char name[64];  // text that occurs in an author line
  char url[256];
};

struct MxuModPackage {
  char id[96];
  char version[32];  // installed version
  char name[128];
  char author[96];
  MxuModLink links[8];
  int32_t link_count;
  char description[512];
  char license[64];
  char source_label[128];
  char source_url[256];
  char warning[256];
  int32_t enabled;
  int32_t option_count;
  int32_t removable;
  int32_t has_warning;
};

struct MxuModFeature {
  char id[96];
  char package_id[96];
  char package_version[32];
  char package_name[128];
  char name[128];
  char author[96];
  MxuModLink links[8];
  int32_t link_count;
  char description[512];
  char source_label[128];
  char source_url[256];
  char category[96];  // empty: the group "General"
  char warning[256];
  int32_t enabled;
  int32_t option_count;
  int32_t has_warning;
  int32_t camera_controls;  // the feature adds live camera input
  int32_t hidden;
  int32_t maturity;  // 0 stable, 1 experimental, 2 developer
};

struct MxuModOption {
  char id[96];
  char label[128];
  char help[304];   // tooltip
  uint8_t host_reserved[128];  // the host's own; the launcher never reads it
  char group[96];   // empty: the default heading
  char value[256];  // current value as text
  uint32_t kind;    // 0 switch, 1 choice, 3 text, anything else an integer
  uint32_t pad_kind;  // keeps min on its 8-byte boundary; zero
  int64_t min, max, step;
  int32_t choice_count;
  int32_t read_only;
};

struct MxuModChoice {
  char value[128];
  char label[128];  // empty: the value is shown
};

struct MxuModVersion {
  char version[32];
  int32_t current;  // non-zero for the version in use
};

struct MxuModResource {
  char id[96];
  char name[128];
  char description[512];
  char path[1024];  // chosen file or folder, empty: none
  char status[256];
  char patterns[128];  // comma-separated picker patterns
  char filter_label[128];
  int32_t required;
  int32_t verified;
  char kind[64];  // "directory" or "folder" for a folder, else a file
};

struct MxuModProblem {
  int32_t severity;  // 2 = error
  char subject[192];
  char message[512];
  char related_package[96];
  char related_feature[96];
};

// Every slot may be NULL; callers check the slots they need. Records are
// filled into buffers the caller zeroed. Entry n sits at byte 8 * n, except
// that feature_flag and async_prepare share entry 30 (so begin_prepare is
// entry 31 at byte 248). apply_mod_list is given the game path the launcher
// is about to play (MxuLauncherState.game_path), at match launch and at the
// match hand-off: a host reads the room's mod list from its own session.
struct MxuModsService {
  void* user_data;
  int (*package_count)(void* ud);
  int (*get_package)(void* ud, int index, MxuModPackage* out);
  int (*get_package_option)(void* ud, const MxuModPackage* pkg, int index, MxuModOption* out);
  int (*get_option_choice)(void* ud, const MxuModPackage* pkg, const MxuModOption* opt, int index,
                           MxuModChoice* out);
  int (*version_count)(void* ud, const MxuModPackage* pkg);
  int (*get_version)(void* ud, const MxuModPackage* pkg, int index, MxuModVersion* out);
  int (*install_package)(void* ud, const char* path);
  int (*remove_package)(void* ud, const MxuModPackage* pkg, const char* version);
  int (*set_package_enabled)(void* ud, const MxuModPackage* pkg, int enabled);
  int (*select_version)(void* ud, const MxuModPackage* pkg, const MxuModVersion* version);
  int (*set_package_option)(void* ud, const MxuModPackage* pkg, const MxuModOption* opt,
                            const char* value);
  int (*commit_selection)(void* ud, const char* launch_path);
  const char* (*last_error)(void* ud);
  int (*feature_count)(void* ud);
  int (*get_feature)(void* ud, int index, MxuModFeature* out);
  int (*get_feature_option)(void* ud, const char* package_id, const char* feature_id, int index,
                            MxuModOption* out);
  int (*get_feature_option_choice)(void* ud, const char* package_id, const char* feature_id,
                                   const MxuModOption* opt, int index, MxuModChoice* out);
  int (*set_feature_enabled)(void* ud, const char* package_id, const char* feature_id, int enabled);
  int (*set_feature_option)(void* ud, const char* package_id, const char* feature_id,
                            const MxuModOption* opt, const char* value);
  int (*problem_count)(void* ud, const char* package_id, const char* feature_id);
  int (*get_problem)(void* ud, const char* package_id, const char* feature_id, int index,
                     MxuModProblem* out);
  const char* package_ext;    // with the dot; NULL or empty: ".kelvar"
  const char* package_label;  // picker label; NULL or empty: the family's own
  int (*apply_mod_list)(void* ud, const char* game_path);
  int (*resource_count)(void* ud, const char* package_id, const char* feature_id);
  int (*get_resource)(void* ud, const char* package_id, const char* feature_id, int index,
                      MxuModResource* out);
  int (*set_resource_path)(void* ud, const char* package_id, const char* feature_id,
                           const char* resource_id, const char* path);
  int (*failed_package_count)(void* ud);
  int (*get_failed_package)(void* ud, int index, MxuModProblem* out);
  int32_t feature_flag;   // hidden features are never listed
  int32_t async_prepare;  // the commit runs begin_prepare / poll_prepare
  int (*begin_prepare)(void* ud, const char* launch_path);
  uint64_t (*poll_prepare)(void* ud);
};
// ---- layout checks ---------------------------------------------------------------

static_assert(sizeof(void*) == 8, "the tables are laid out for 64-bit hosts");
#define MXU_MODS_SLOT(name, n) static_assert(offsetof(MxuModsService, name) == 8 * (n), #name " sits in entry " #n)
MXU_MODS_SLOT(user_data, 0);
MXU_MODS_SLOT(package_count, 1);
MXU_MODS_SLOT(get_package, 2);
MXU_MODS_SLOT(get_package_option, 3);
MXU_MODS_SLOT(get_option_choice, 4);
MXU_MODS_SLOT(version_count, 5);
MXU_MODS_SLOT(get_version, 6);
MXU_MODS_SLOT(install_package, 7);
MXU_MODS_SLOT(remove_package, 8);
MXU_MODS_SLOT(set_package_enabled, 9);
MXU_MODS_SLOT(select_version, 10);
MXU_MODS_SLOT(set_package_option, 11);
MXU_MODS_SLOT(commit_selection, 12);
MXU_MODS_SLOT(last_error, 13);
MXU_MODS_SLOT(feature_count, 14);
MXU_MODS_SLOT(get_feature, 15);
MXU_MODS_SLOT(get_feature_option, 16);
MXU_MODS_SLOT(get_feature_option_choice, 17);
MXU_MODS_SLOT(set_feature_enabled, 18);
MXU_MODS_SLOT(set_feature_option, 19);
MXU_MODS_SLOT(problem_count, 20);
MXU_MODS_SLOT(get_problem, 21);
MXU_MODS_SLOT(package_ext, 22);
MXU_MODS_SLOT(package_label, 23);
MXU_MODS_SLOT(apply_mod_list, 24);
MXU_MODS_SLOT(resource_count, 25);
MXU_MODS_SLOT(get_resource, 26);
MXU_MODS_SLOT(set_resource_path, 27);
MXU_MODS_SLOT(failed_package_count, 28);
MXU_MODS_SLOT(get_failed_package, 29);
MXU_MODS_SLOT(feature_flag, 30);
MXU_MODS_SLOT(begin_prepare, 31);
MXU_MODS_SLOT(poll_prepare, 32);
#undef MXU_MODS_SLOT
static_assert(offsetof(MxuModsService, async_prepare) == offsetof(MxuModsService, feature_flag) + 4,
              "the two flags are adjacent and share one entry");
static_assert(sizeof(MxuModsService) == 8 * 33, "33 entries");

static_assert(offsetof(MxuModOption, help) == 224);
static_assert(offsetof(MxuModOption, host_reserved) == 528);
static_assert(offsetof(MxuModOption, group) == 656, "read after the host's block");
static_assert(offsetof(MxuModOption, value) == 752);
static_assert(offsetof(MxuModOption, kind) == 1008);
static_assert(offsetof(MxuModOption, min) == 1016);
static_assert(offsetof(MxuModOption, max) == 1024);
static_assert(offsetof(MxuModOption, step) == 1032);
static_assert(offsetof(MxuModOption, choice_count) == 1040);
static_assert(offsetof(MxuModOption, read_only) == 1044);
static_assert(sizeof(MxuModOption) == 1048);
static_assert(sizeof(MxuModLink) == 320);
static_assert(offsetof(MxuModPackage, links) == 352);
static_assert(offsetof(MxuModPackage, link_count) == 352 + 8 * 320);
static_assert(sizeof(MxuModChoice) == 256);
static_assert(sizeof(MxuModVersion) == 36);
static_assert(offsetof(MxuModResource, required) == 2272);
static_assert(offsetof(MxuModResource, kind) == 2280);
static_assert(offsetof(MxuModProblem, related_feature) == 804);

// ---- the failure text ----------------------------------------------------------------

// What a failed mods slot is told with: the service's last_error when that
// slot exists and answers a non-empty text (borrowed: copy it before the
// next call), else "The mod operation failed.". Never NULL; service may be
// NULL.
const char* mxu_mods_failure_text(const MxuModsService* service);
