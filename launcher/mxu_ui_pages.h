// The pages, dialogs and front-end modules that the entry, the run loop and
// the root window call, in one include: the setup wizard and confirmations,
// the assist tools page, the netplay pages and dialogs, and the mods commit
// and page.
#pragma once

#include "launcher/mods/mxu_mods_commit.h"
#include "launcher/mods/mxu_mods_page.h"
#include "launcher/mxu_confirm.h"
#include "launcher/mxu_setup.h"
#include "launcher/net/mxu_net_dialogs.h"
#include "launcher/net/mxu_net_identity.h"
#include "launcher/net/mxu_net_lobbies.h"
#include "launcher/net/mxu_net_room.h"
#include "launcher/pages/mxu_page_assist.h"
