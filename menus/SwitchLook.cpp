/*
 * Reads the Toggle afresh in each frame() call, keeping no copy of its state.
 */
#include "menus/SwitchLook.h"

void SwitchLook::frame() {
    const bool on = object().require<engine::Toggle>().isOn;
    object().require<engine::SpriteRenderer>().color = on ? onColor : offColor;
    if (engine::Object* k = knob.get()) k->localPosition.x = on ? travel : -travel;
}
