// Sealing the records a netplay service filled: every text field ends at its
// last byte at the latest, whatever the host wrote.
#include "launcher/net/mxu_net_service.h"

namespace {
template <size_t N>
void seal(char (&field)[N]) {
  field[N - 1] = 0;
}
}  // namespace

void mxu_net_seal(MxuLobbyEntry* r) {
  seal(r->id);
  seal(r->name);
  seal(r->flag);
}

void mxu_net_seal(MxuOnlinePlayer* r) {
  seal(r->name);
  seal(r->account_id);
  seal(r->flag);
  seal(r->lobby_name);
}

void mxu_net_seal(MxuNetAdapter* r) {
  seal(r->address);
  seal(r->label);
}

void mxu_net_seal(MxuAutomatchQueue* r) {
  seal(r->id);
  seal(r->label);
  seal(r->description);
  seal(r->release);
}

void mxu_net_seal(MxuMatchOffer* r) {
  seal(r->name);
  seal(r->handle);
  seal(r->flag);
  seal(r->queue);
}

void mxu_net_seal(MxuLobbyMember* r) {
  seal(r->name);
  seal(r->account_id);
  seal(r->flag);
  seal(r->needed_files);
}

void mxu_net_seal(MxuMemberMods* r) {
  seal(r->package_id);
  seal(r->label);
  seal(r->feature_ids);
}

void mxu_net_seal(MxuChatLine* r) {
  seal(r->name);
  seal(r->message_id);
  seal(r->account_id);
  seal(r->text);
}
