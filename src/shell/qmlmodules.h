#pragma once

// Every program that loads the main window names the QML modules it links statically, so
// that the engine finds them; include this in exactly one source file of that program.

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Kelvo_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_NetPlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_VoicePlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_WorldPlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_OperatorPlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_Views_KnowledgePlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_Views_SourcesPlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_Views_InboxPlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_Views_WorkPlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_Views_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_Views_DeskPlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_Views_BoardPlugin)
