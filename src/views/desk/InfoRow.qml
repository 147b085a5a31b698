import QtQuick
import Kelvo.Theme

// A row of a specialist's window: a time or symbol in a narrow muted column, then a bold
// lead and the rest of the line.
Row {
    id: row

    property string symbol
    property string bold
    property string text
    // "bad", "good" or empty
    property string tone

    spacing: 0

    Text {
        width: 38
        text: row.symbol
        color: row.tone === "bad" ? Theme.bad : row.tone === "good" ? Theme.good : Theme.muted
        font.family: Theme.monoFont
        font.pixelSize: 11
        topPadding: 1
    }
    Text {
        objectName: "rowText"
        width: row.width - 38
        textFormat: Text.StyledText
        text: (row.bold.length > 0 ? "<b>" + Theme.escaped(row.bold) + "</b>" : "") + Theme.escaped(row.text)
        color: Theme.text
        wrapMode: Text.Wrap
        font.family: Theme.bodyFont
        font.pixelSize: 13
        lineHeight: 1.3
    }
}
