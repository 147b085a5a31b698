#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

namespace kelvo {

/// One audio device as the system lists it.
struct AudioDevice {
    QString id;
    QString label;
    bool operator==(const AudioDevice &other) const = default;
};

/// The listed devices with every empty label replaced by the kind ("Microphone",
/// "Speaker") and the device's 1-based place in the listing.
QList<AudioDevice> withFallbackLabels(QList<AudioDevice> listed, const QString &kind);

/// "System default", with " · N available" when the system lists any device.
QString systemDefaultText(qsizetype listed);

/// The microphone drop-down: one record per option, each with `value` (the device id to
/// store, empty for the system default) and `text`. Entries the system lists as "default"
/// or without an id are not offered: the first option already stands for them. A stored
/// choice that is no longer listed stays visible, so that the drop-down never claims the
/// system default is in use when it is not.
QVariantList microphoneOptions(const QList<AudioDevice> &microphones, const QString &micId);

/// The place of the stored choice among the options; 0 (the system default) when absent.
int optionIndex(const QVariantList &options, const QString &micId);

} // namespace kelvo
