// The "Features" view of the mods page: every package's features grouped by
// category with an enable box each, the selected feature's detail (maturity,
// camera note, the files it needs, validation, options), "Disable all" with
// rollback, and the chain of pickers for the required files a newly enabled
// feature still lacks. UI thread only.
#pragma once

#include <cstdint>
#include <functional>

struct MxuLauncherState;
struct MxuTheme;
struct MxuModFeature;
struct MxuModOption;
struct MxuModResource;

// What a resource picker's answer continues with: (picked path or null,
// accepted by the service).
using MxuModsPickNext = std::function<void(const char* path, bool accepted)>;

// The view; nothing unless the service offers the five feature slots.
void mxu_mods_page_features(MxuLauncherState* state, const MxuTheme* theme);
// Empty query: true. Else whether the query occurs, ASCII case aside, in the
// feature's name, id, category, author, description, package name and id,
// warning and maturity label.
bool mxu_mods_feature_matches(const char* query, const MxuModFeature* feature);
// Category, name, package id, feature id, each compared byte-wise.
bool mxu_mods_feature_less(const MxuModFeature& a, const MxuModFeature& b);
// Whether the list shows a feature: not hidden, or enabled while the
// service has no feature flag.
bool mxu_mods_feature_visible(const MxuModFeature& feature, int32_t feature_flag);
// "Disable all": every listed enabled feature off; on a refusal the ones
// already switched are switched back in reverse order. True when all went.
bool mxu_mods_set_all_features(MxuLauncherState* state);
// One option row of a feature.
void mxu_mods_feature_option(MxuLauncherState* state, const MxuModFeature* feature, const MxuModOption* option);
// The feature's warning and the service's problems for it.
void mxu_mods_validation_panel(MxuLauncherState* state, const MxuTheme* theme, const MxuModFeature* feature);
// Opens the file or folder picker for a resource; its answer goes to the
// service (mxu_cb_mod_folder_verified), then to `next` when given. Without
// set_resource_path nothing opens and `next` is dropped.
void mxu_mods_pick_resource(MxuLauncherState* state, const char* package_id, const char* feature_id,
                            const MxuModResource* resource, MxuModsPickNext next);
// Asks for the first required resource without a path, from index `first` on.
void mxu_mods_prompt_missing_resource(MxuLauncherState* state, const char* package_id, const char* feature_id,
                                      int32_t first);
