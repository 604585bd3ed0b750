// The first netplay screens and the player's identity: the NETPLAY mode
// page (LAN / Direct IP or online), the SIGN IN page for the outside
// sign-in service, the sign-in block and the Player Name dialog, and the
// "identity" settings panel with the online name. Sign-in itself belongs to
// the host's service: the front end keeps no token or secret, only the
// service's texts. UI thread only.
#pragma once

struct MxuLauncherState;
struct MxuTheme;

// Page 8, drawn with or without a service: the view-size combo, the two
// choice cards and the sign-in line below them. The online card waits 5 s
// (UI clock) for a saved sign-in that is being checked.
void mxu_net_page_mode(MxuLauncherState* state, const MxuTheme* theme);
// Page 9: moves on to LOBBIES once signed in; offers a retry after 10 s of
// waiting. Nothing without a service.
void mxu_net_page_sign_in(MxuLauncherState* state, const MxuTheme* theme);
// One 150-high card of the mode page (style 0 LAN, 1 online); true when
// clicked. The cursor ends 14 below it.
bool mxu_net_choice_card(const MxuTheme* theme, const char* id, const char* title, const char* text, float width,
                         int style);
// The sign-in block at the top of the Player Name dialog; draws nothing and
// answers false unless the service offers sign-in. True when signed in.
bool mxu_net_sign_in_widget(MxuLauncherState* state, const MxuTheme* theme);
// The "Player Name" modal, open while name_prompt is set.
void mxu_net_dialog_player_name(MxuLauncherState* state, const MxuTheme* theme);
