import QtQuick
import Kelvo.Net
import Kelvo.Theme
import Kelvo.Views

// The status capsules at the top right: company, wake phrase, view mode, Core.
Row {
    id: row

    required property StatusPills pills
    required property FrameState frame
    required property ConnectionController connection
    required property StatusLine status

    spacing: 7
    layoutDirection: Qt.LeftToRight

    Pill {
        objectName: "companyPill"
        visible: row.pills.companyText.length > 0
        text: row.pills.companyText
    }
    Pill {
        objectName: "wakePill"
        visible: row.pills.wakeShown
        text: row.pills.wakeText
        tooltip: row.pills.wakeStatus
        textColor: row.pills.wakeListening ? Theme.good : Theme.muted
    }
    Pill {
        objectName: "modePill"
        text: row.frame.viewModeLabel
        tooltip: row.frame.viewModeTip
        clickable: true
        onClicked: row.frame.toggleViewMode()
    }
    Pill {
        objectName: "corePill"
        text: row.pills.coreText
        textColor: row.pills.connected ? Theme.good : Theme.muted
        // The Core's answer, and the latest background notice, on hover.
        tooltip: row.status.statusMessage.length > 0
                 ? row.connection.detail + " \u00B7 " + row.status.statusMessage
                 : row.connection.detail
        Text {
            objectName: "connectionDetail"
            visible: false
            text: row.connection.detail
        }
        Text {
            objectName: "statusMessage"
            visible: false
            text: row.status.statusMessage
        }
    }
}
