// The one failure-text rule of every mods operation.
#include "launcher/mods/mxu_mods_service.h"

const char* mxu_mods_failure_text(const MxuModsService* service) {
  if (service && service->last_error) {
    const char* text = service->last_error(service->user_data);
    if (text && *text) return text;
  }
  return "The mod operation failed.";
}
