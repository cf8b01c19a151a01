// The audio menu's side of the audio switch element (velaudioswitch): its stream list and the switch, with the
// menu's numbering. Menu items count from 1, the element's streams from 0; the conversion lives here only.
#pragma once

#include <QString>
#include <QStringList>

typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;

// The folder beside the executable that holds libgstvelfilter.so.
QString SwitchPluginFolder(const QString& programFolder);
// Puts that folder on GST_PLUGIN_PATH (kept in front of what is there). Must run before gst_init: a registry
// rebuilt without the path forgets the plug-in.
void AddSwitchPluginPath(const QString& programFolder);
// gst_init once for every pipeline of the program (player, audio lane, click track), with that folder added first.
void EnsureGstInit();

// The switch's audio streams, named for the menu by their tracks (AudioStreamName), into `names` and the active
// one's index into `active`. The result is the number of names, or -1 when the listing does not qualify for the
// menu (fewer than 2 streams, none active, or the element is not linked downstream).
int GetSwitchAudioStreams(GstElement* audioSwitch, QStringList& names, int& active);

// Menu item number (from 1) for a stream (from 0), and back; -1 for a number out of range.
int AudioMenuItemOfStream(int stream);
int AudioStreamOfMenuItem(int item);
// The caption of a stream's menu item: its number from 1, ": " and its name.
QString AudioMenuCaption(int stream, const QString& name);

// A stream's name for the menu, from its track's language and title: "[ko] Dub", "[ko]", "Dub", or "Audio" when
// neither is known. It carries no number: the item's own number, from 1, stands before it.
QString AudioStreamName(const QString& language, const QString& title);
// The language and title of the track whose data arrives at `pad`: the stream tags among its sticky tag events.
// Tags of the whole file (its title above all) arrive there too and name no track.
void TrackTagsOfPad(GstPad* pad, QString& language, QString& title);

// Makes the stream of menu item `item` (from 1) active. True when the element switched (or it was active already).
bool SetSwitchAudioStream(GstElement* audioSwitch, int item);
