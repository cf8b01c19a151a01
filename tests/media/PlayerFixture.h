// A player over a shown media panel with test doubles for its host, log, captions and boxes.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "MediaTestDoubles.h"
#include "media/MediaPanel.h"
#include "media/PlayerControl.h"

// Base: plain tests or parameterised ones. Settings of `Host` may be changed before `StartPlayer`.
template <class Base = ::testing::Test>
class TPlayerFixture : public Base {
protected:
    void StartPlayer() {
        SetMessageUI(&Messages);
        Panel.resize(640, 600);
        Panel.show();
        Control = std::make_unique<TPlayerControl>(&Host, &Log, &Captions, &Panel);
        Control->Init();
        Control->Show();
    }
    void StopPlayer() {
        Control.reset();
        SetMessageUI(nullptr);
    }

    TTestHost Host;
    TTestLog Log;
    TTestCaptions Captions;
    TTestMessageUI Messages;
    TMediaPanel Panel;
    std::unique_ptr<TPlayerControl> Control;
};
