// Hands each event of the duel screen to the part of the input that it belongs to.
#include "client/field/input/handlers.h"
#include "shell/client_app.h"

namespace vantor {
namespace {

using namespace irr::gui;

// The table passes an id to each handler; this one serves a single button and has no use for it.
// DismissOrFinishPick works out from the field's state which of the two the click means.
void OnCancelOrFinish(FieldView& field, int) {
  PlayClick();
  field.DismissOrFinishPick();
}

// It looks like a button, but only shows the phase.
void KeepPhasePressed(FieldView&, int) { client_app->controls.phase_current_button->setPressed(true); }

// Hides the viewer without sending anything, since looking through a pile is no answer to a
// prompt.
void CloseViewer(FieldView&, int) { client_app->HideWithFade(client_app->prompts.card_view_window); }

// The table holds plain function pointers, which cannot carry an extra argument. The template
// therefore makes two handlers, one that shows the tip when the pointer enters and one that hides
// it when the pointer leaves.
template <bool kShown>
void ShowPickTip(FieldView&, int) {
  client_app->prompts.pick_tip_text->setVisible(kShown);
}

// One row of the table: an event type and an inclusive range of ids that share a handler. A single
// element has the same id at both ends. The handler receives the id, so that it can tell the
// members of its range apart.
struct Route {
  EGUI_EVENT_TYPE type;
  GuiId first_id;
  GuiId last_id;
  void (*handle)(FieldView& field, int id);
};

// The ranges rest on the numeric order of the GUI ids: a new id placed between the two ends of a
// range is sent to that range's handler as well. The first row that fits wins, so a row must not
// overlap an earlier one of the same event type.
constexpr Route kRoutes[] = {
    {EGET_BUTTON_CLICKED, GID_PLAYBACK_RESUME, GID_PLAYBACK_QUIT, OnPlaybackButton},
    {EGET_BUTTON_CLICKED, GID_PLAYBACK_SWAP_SIDES, GID_PLAYBACK_SWAP_SIDES, OnSwapSidesButton},
    {EGET_BUTTON_CLICKED, GID_INPUT_OK, GID_INPUT_CANCEL, OnSaveNameButton},
    {EGET_BUTTON_CLICKED, GID_NOTICE_CLOSE, GID_NOTICE_CLOSE, OnNoticeClose},
    {EGET_BUTTON_CLICKED, GID_HANDSIGN_1, GID_HANDSIGN_3, OnHandSign},
    {EGET_BUTTON_CLICKED, GID_GO_FIRST, GID_GO_SECOND, OnTurnOrderButton},
    {EGET_BUTTON_CLICKED, GID_QUIT_SCREEN, GID_QUIT_SCREEN, OnQuitButton},
    {EGET_BUTTON_CLICKED, GID_CONCEDE_CONFIRM, GID_CONCEDE_DECLINE, OnConcedeButton},
    {EGET_BUTTON_CLICKED, GID_CHAINMODE_NEVER, GID_CHAINMODE_WHEN_POSSIBLE, OnChainModeButton},
    {EGET_BUTTON_CLICKED, GID_PHASE_CURRENT, GID_PHASE_CURRENT, KeepPhasePressed},

    {EGET_BUTTON_CLICKED, GID_DO_ACTIVATE, GID_DO_ATTACK, OnCommandButton},
    {EGET_BUTTON_CLICKED, GID_DO_ACTIVATE_ALT, GID_DO_ACTIVATE_ALT, OnCommandButton},
    {EGET_BUTTON_CLICKED, GID_DO_VIEW_LIST, GID_DO_VIEW_LIST, OnViewListButton},
    {EGET_BUTTON_CLICKED, GID_SHUFFLE_HAND, GID_SHUFFLE_HAND, OnPhaseButton},
    {EGET_BUTTON_CLICKED, GID_GOTO_BATTLE, GID_GOTO_END, OnPhaseButton},

    {EGET_BUTTON_CLICKED, GID_QUERY_YES, GID_QUERY_NO, OnQueryButton},
    {EGET_BUTTON_CLICKED, GID_CANCEL_OR_FINISH, GID_CANCEL_OR_FINISH, OnCancelOrFinish},
    {EGET_BUTTON_CLICKED, GID_POS_UP_ATTACK, GID_POS_DOWN_DEFENSE, OnPositionButton},

    {EGET_BUTTON_CLICKED, GID_CHOICE_BACK, GID_CHOICE_FORWARD, OnOptionPageButton},
    {EGET_BUTTON_CLICKED, GID_CHOICE_CONFIRM, GID_CHOICE_5, OnOptionButton},
    {EGET_SCROLL_BAR_CHANGED, GID_CHOICE_SCROLL, GID_CHOICE_SCROLL, OnOptionsScrolled},

    {EGET_BUTTON_CLICKED, GID_PICK_CARD_1, GID_PICK_CARD_5, OnPickerCard},
    {EGET_BUTTON_CLICKED, GID_PICK_OK, GID_PICK_OK, OnPickerOk},
    {EGET_SCROLL_BAR_CHANGED, GID_PICK_SCROLL, GID_PICK_SCROLL, OnCardWindowScrolled},
    {EGET_ELEMENT_HOVERED, GID_PICK_CARD_1, GID_PICK_CARD_5, OnCardButtonEntered},
    {EGET_ELEMENT_LEFT, GID_PICK_CARD_1, GID_PICK_CARD_5, OnCardButtonLeft},
    {EGET_ELEMENT_HOVERED, GID_PICK_TIP, GID_PICK_TIP, ShowPickTip<true>},
    {EGET_ELEMENT_LEFT, GID_PICK_TIP, GID_PICK_TIP, ShowPickTip<false>},

    {EGET_BUTTON_CLICKED, GID_VIEW_OK, GID_VIEW_OK, CloseViewer},
    {EGET_SCROLL_BAR_CHANGED, GID_VIEW_SCROLL, GID_VIEW_SCROLL, OnCardWindowScrolled},
    {EGET_ELEMENT_HOVERED, GID_VIEW_CARD_1, GID_VIEW_CARD_5, OnCardButtonEntered},
    {EGET_ELEMENT_LEFT, GID_VIEW_CARD_1, GID_VIEW_CARD_5, OnCardButtonLeft},

    {EGET_CHECKBOX_CHANGED, GID_ANNOUNCE_ATTRIBUTE, GID_ANNOUNCE_RACE, OnDeclarationBoxChanged},
    {EGET_EDITBOX_CHANGED, GID_ANNOUNCE_CARD_EDIT, GID_ANNOUNCE_CARD_EDIT, OnDeclaredNameChanged},
    {EGET_EDITBOX_ENTER, GID_ANNOUNCE_CARD_EDIT, GID_ANNOUNCE_CARD_EDIT, OnDeclaredNameChanged},
    {EGET_LISTBOX_CHANGED, GID_ANNOUNCE_CARD_LIST, GID_ANNOUNCE_CARD_LIST, OnDeclarableCardSelected},
    {EGET_BUTTON_CLICKED, GID_ANNOUNCE_CARD_OK, GID_ANNOUNCE_CARD_OK, OnDeclareCardOk},
    {EGET_BUTTON_CLICKED, GID_ANNOUNCE_NUMBER_1, GID_ANNOUNCE_NUMBER_12, OnNumberButton},
    {EGET_BUTTON_CLICKED, GID_ANNOUNCE_NUMBER_OK, GID_ANNOUNCE_NUMBER_OK, OnDeclareNumberOk},
};

// Gets only what HandleSharedEvent has declined. An event that fits no row is dropped without
// effect.
void RouteGuiEvent(FieldView& field, const irr::SEvent::SGUIEvent& event) {
  // A window that is opening does not show its contents yet, and one that is closing has had its answer.
  if (!client_app->window_fades.empty()) return;
  const int id = event.Caller->getID();
  for (const Route& route : kRoutes) {
    // The type is part of the match because one element can have several rows: a card button of
    // the picker has one each for click, hover and leave. Returning here ends the search, so at
    // most one handler runs for an event.
    if (route.type == event.EventType && route.first_id <= id && id <= route.last_id) return route.handle(field, id);
  }
}

// Clicks on the field act when a button is released. A press of either button goes to the chain
// mode handler alone, and other mouse events, such as the wheel, are ignored here.
void RouteMouseEvent(FieldView& field, const MouseInput& mouse) {
  switch (mouse.Event) {
    case irr::EMIE_LMOUSE_PRESSED_DOWN:
    case irr::EMIE_RMOUSE_PRESSED_DOWN: return OnChainModeMouse(field, mouse);
    case irr::EMIE_LMOUSE_LEFT_UP: return OnLeftRelease(field, mouse);
    case irr::EMIE_RMOUSE_LEFT_UP: return OnRightRelease(field, mouse);
    case irr::EMIE_MOUSE_MOVED: return OnPointerMoved(field, mouse);
    default: return;
  }
}

}  // namespace

// Shared events are tried first, so the log, the chat line and the settings still respond while a
// window fades, when RouteGuiEvent refuses everything. An event that is consumed there reaches
// none of the handlers below.
bool FieldView::OnEvent(const irr::SEvent& event) {
  if (HandleSharedEvent(event)) return false;
  if (event.EventType == irr::EET_GUI_EVENT) {
    RouteGuiEvent(*this, event.GUIEvent);
  } else if (event.EventType == irr::EET_MOUSE_INPUT_EVENT) {
    // The pointer meets the cards where they lie: what a hurry left to the frame is laid out first.
    RelayoutIfPending();
    RouteMouseEvent(*this, event.MouseInput);
  } else if (event.EventType == irr::EET_KEY_INPUT_EVENT && !EditBoxHasFocus()) {
    // Unlike a GUI event, a key is offered to both handlers, whatever the first one does with it.
    // Neither sees keys while an edit box has the focus, as those are text.
    OnChainModeKey(*this, event.KeyInput);
    OnPileKey(*this, event.KeyInput);
  }
  // Irrlicht takes true to mean that the event is used up. With false, its own GUI elements still
  // get the mouse and key input they need to work.
  return false;
}

}  // namespace vantor
