// The mod-package table a host game may supply, and the records its slots
// fill. The launcher reads, installs and applies no package itself; this
// program's launcher state never holds a table.
#pragma once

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
  char group[96];   // empty: the default heading
  char value[256];  // current value as text
  uint32_t kind;    // 0 switch, 1 choice, 3 text, anything else an integer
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
// filled into buffers the caller zeroed.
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
  int (*apply_mod_list)(void* ud, const char* mod_ids);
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
static_assert(sizeof(int32_t) * 2 == sizeof(void*), "the two flags share one slot's width");
