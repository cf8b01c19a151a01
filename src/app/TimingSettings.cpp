/*
 * Gathers the timing limits into one TTimingLimits, each field read from its own settings row.
 */
#include "app/TimingSettings.h"

#include "app/Env.h"
#include "app/IniStore.h"
#include "app/Settings.h"

namespace {

int Read(const TSetting& s) {
    // With no environment or settings store, the row's default text is parsed instead; for
    // example, MIN gives 800.
    return MyEnv && MyEnv->IniFile ? MyEnv->IniFile->ReadInteger(s) : QString::fromLatin1(s.Default).toInt();
}

}  // namespace

TTimingLimits TimingLimitsFromSettings() {
    TTimingLimits l;
    l.MinMs = Read(cfg::MIN);
    l.MaxMs = Read(cfg::MAX);
    l.MinGapFrames = Read(cfg::MIN_GAP);
    l.ZoneFrames = Read(cfg::SHOT_ZONE);
    l.EndFrames = Read(cfg::SHOT_END);
    l.SpeedKorean = Read(cfg::READ_SPEED_KO);
    l.SpeedOther = Read(cfg::READ_SPEED_EN);
    return l;
}
