// Playback settings through the one settings table: its defaults when nothing is stored, the store's values else.
#include "app/IniStore.h"
#include "app/Settings.h"
#include "document/uTimeCode.h"
#include "media/MediaInterfaces.h"

namespace {

// The parse's success result is ignored: v starts at 0, and that is what is returned if
// TryStrToInt leaves it untouched.
int DefaultInt(const TSetting& s) {
    int32_t v = 0;
    TryStrToInt(QString::fromUtf8(s.Default), v);
    return v;
}

QString DefaultText(const TSetting& s) { return QString::fromUtf8(s.Default); }

}  // namespace

// Every field starts from its table default's text. Flags are a non-zero test of that number, so a
// default of "2" gives true.
TMediaSettings::TMediaSettings()
    : LogLevel(DefaultInt(cfg::LOG_LEVEL)),
      SyncTimer(DefaultInt(cfg::SYNC_TIMER)),
      SyncMargin(DefaultInt(cfg::SYNC_MARGIN)),
      MoveInterval(DefaultInt(cfg::MOVE_INTERVAL)),
      JumpKeyTolerance(DefaultInt(cfg::JUMP_KEY_TOLERANCE)),
      AspectRatio(DefaultInt(cfg::ASPECT_RATIO)),
      CaptionViewPosTop(DefaultInt(cfg::CAPTION_VIEW_POS) != 0),
      CaptionViewPos(DefaultInt(cfg::CAPTION_VIEW_POS)),
      UseAlterWindow(DefaultInt(cfg::USE_ALTER_WINDOW)),
      AlterWindowHeight(DefaultInt(cfg::ALTER_WINDOW_HEIGHT)),
      OutlineColor(DefaultText(cfg::OUTLINE_COLOR)),
      CaptionScale(DefaultInt(cfg::CAPTION_SCALE) != 0),
      Volume(DefaultInt(cfg::VOLUME)),
      DivXG400Load(DefaultInt(cfg::DivXG400LOAD) != 0),
      FfdshowVideoLoad(DefaultInt(cfg::FFDSHOW_V_LOAD) != 0),
      FfdshowAudioLoad(DefaultInt(cfg::FFDSHOW_A_LOAD) != 0),
      VelSwitchLoad(DefaultInt(cfg::VELSWITCH_LOAD) != 0),
      ForceLoading(DefaultInt(cfg::FORCE_LOADING) != 0),
      MovieFolder(DefaultText(cfg::MOVIE_FOLDER)) {}

// Starts from the defaults, then reads again from the store each field the constructor sets, so a
// field added to the constructor must be added here too. What the store returns for a key it does
// not hold is up to TIniStore.
TMediaSettings TMediaSettings::Read(const TIniStore& ini) {
    TMediaSettings s;
    s.LogLevel = ini.ReadInteger(cfg::LOG_LEVEL);
    s.SyncTimer = ini.ReadInteger(cfg::SYNC_TIMER);
    s.SyncMargin = ini.ReadInteger(cfg::SYNC_MARGIN);
    s.MoveInterval = ini.ReadInteger(cfg::MOVE_INTERVAL);
    s.JumpKeyTolerance = ini.ReadInteger(cfg::JUMP_KEY_TOLERANCE);
    s.AspectRatio = ini.ReadInteger(cfg::ASPECT_RATIO);
    // The same key feeds two fields: as a flag here and as a number on the next line. A stored 1
    // gives true and 1, and a stored 0 gives false and 0.
    s.CaptionViewPosTop = ini.ReadBool(cfg::CAPTION_VIEW_POS);
    s.CaptionViewPos = ini.ReadInteger(cfg::CAPTION_VIEW_POS);
    s.UseAlterWindow = ini.ReadInteger(cfg::USE_ALTER_WINDOW);
    s.AlterWindowHeight = ini.ReadInteger(cfg::ALTER_WINDOW_HEIGHT);
    s.OutlineColor = ini.Read(cfg::OUTLINE_COLOR);
    s.CaptionScale = ini.ReadBool(cfg::CAPTION_SCALE);
    s.Volume = ini.ReadInteger(cfg::VOLUME);
    s.DivXG400Load = ini.ReadBool(cfg::DivXG400LOAD);
    s.FfdshowVideoLoad = ini.ReadBool(cfg::FFDSHOW_V_LOAD);
    s.FfdshowAudioLoad = ini.ReadBool(cfg::FFDSHOW_A_LOAD);
    s.VelSwitchLoad = ini.ReadBool(cfg::VELSWITCH_LOAD);
    s.ForceLoading = ini.ReadBool(cfg::FORCE_LOADING);
    s.MovieFolder = ini.Read(cfg::MOVIE_FOLDER);
    return s;
}
