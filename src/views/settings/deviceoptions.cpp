/*
 * Turns a device listing and a stored microphone id into drop-down records. microphoneOptions()
 * puts the system default first, and optionIndex() relies on that order when it finds no match and
 * falls back to 0.
 */
#include "deviceoptions.h"

#include <QVariantMap>

namespace kelvo {

QList<AudioDevice> withFallbackLabels(QList<AudioDevice> listed, const QString &kind)
{
    for (qsizetype i = 0; i < listed.size(); ++i) {
        // The number is the place among all devices, named or not: an unnamed third device becomes
        // "Microphone 3" even when the first two have labels.
        if (listed[i].label.isEmpty())
            listed[i].label = kind + u' ' + QString::number(i + 1);
    }
    return listed;
}

QString systemDefaultText(qsizetype listed)
{
    const QString text = QStringLiteral("System default");
    return listed > 0 ? text + QStringLiteral(" \u00B7 %1 available").arg(listed) : text;
}

namespace {

QVariantMap option(const QString &value, const QString &text)
{
    return {{QStringLiteral("value"), value}, {QStringLiteral("text"), text}};
}

} // namespace

QVariantList microphoneOptions(const QList<AudioDevice> &microphones, const QString &micId)
{
    QVariantList options{option(QString(), systemDefaultText(microphones.size()))};
    // An empty id means the system default, which the first option already covers, so no "not
    // connected" entry is added for it.
    bool chosenListed = micId.isEmpty();
    for (const AudioDevice &device : microphones) {
        if (device.id.isEmpty() || device.id == QLatin1String("default"))
            continue;
        options.append(option(device.id, device.label));
        chosenListed = chosenListed || device.id == micId;
    }
    if (!chosenListed)
        options.append(option(micId, QStringLiteral("Chosen microphone (not connected)")));
    return options;
}

int optionIndex(const QVariantList &options, const QString &micId)
{
    for (qsizetype i = 0; i < options.size(); ++i) {
        if (options[i].toMap().value(QStringLiteral("value")).toString() == micId)
            return int(i);
    }
    return 0;
}

} // namespace kelvo
