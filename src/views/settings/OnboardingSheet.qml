import QtQuick
import Kelvo.Net
import Kelvo.Theme
import Kelvo.Views
import Kelvo.Views.Settings

// The first-run sheet in three steps. Neither a click beside it nor Escape closes it:
// only "Skip" and "Add source" end it.
Item {
    id: root

    required property Onboarding onboarding
    required property SettingsController settings

    visible: onboarding.step > 0

    Rectangle {
        objectName: "onboardingOverlay"
        anchors.fill: parent
        color: Qt.rgba(4 / 255, 5 / 255, 8 / 255, 0.94)
        MouseArea {
            anchors.fill: parent
            onWheel: (wheel) => wheel.accepted = true
        }
    }

    Rectangle {
        id: sheet
        objectName: "onboardingSheet"
        width: 600
        height: content.implicitHeight + 72
        anchors.centerIn: parent
        radius: 22
        color: "#F20E1117"
        border.width: 1
        border.color: Theme.line2

        Column {
            id: content
            x: 36
            y: 36
            width: sheet.width - 72
            spacing: 14

            Text {
                objectName: "onboardingEyebrow"
                text: root.onboarding.eyebrow
                color: Theme.accent
                font.family: Theme.monoFont
                font.pixelSize: 10
                font.weight: Font.Medium
                font.letterSpacing: 3
                font.capitalization: Font.AllUppercase
            }

            Text {
                objectName: "onboardingHeading"
                width: parent.width
                wrapMode: Text.WordWrap
                text: root.onboarding.step === 1 ? root.onboarding.useHeading
                      : root.onboarding.step === 2 ? "What is your name?" : "Connect your first source"
                color: Theme.text
                font.family: Theme.displayFont
                font.weight: Font.Bold
                font.pixelSize: 26
                font.letterSpacing: -0.5
            }

            Loader {
                width: parent.width
                sourceComponent: root.onboarding.step === 1 ? useStep
                                 : root.onboarding.step === 2 ? namesStep : sourceStep
            }

            Row {
                anchors.right: parent.right
                spacing: 10
                topPadding: 8
                enabled: !root.onboarding.finishing
                PillButton {
                    objectName: "onboardingBack"
                    visible: root.onboarding.step > 1
                    text: "Back"
                    onClicked: root.onboarding.back()
                }
                PillButton {
                    objectName: "onboardingSkip"
                    visible: root.onboarding.step === 3
                    text: "Skip"
                    onClicked: root.onboarding.skip()
                }
                PillButton {
                    objectName: "onboardingContinue"
                    visible: root.onboarding.step < 3
                    text: "Continue"
                    look: "mint"
                    onClicked: root.onboarding.next()
                }
                PillButton {
                    objectName: "onboardingAddSource"
                    visible: root.onboarding.step === 3
                    text: "Add source"
                    look: "mint"
                    onClicked: root.onboarding.addSource()
                }
            }
        }
    }

    Component {
        id: useStep
        Row {
            spacing: 14
            topPadding: 6
            ChoiceButton {
                objectName: "modePersonal"
                width: (content.width - 14) / 2
                height: Math.max(implicitHeight, business.implicitHeight)
                title: "Personal"
                text: "For yourself and your own companies. All specialists on."
                chosen: root.onboarding.mode !== "business"
                onClicked: root.onboarding.chooseMode("personal")
            }
            ChoiceButton {
                id: business
                objectName: "modeBusiness"
                width: (content.width - 14) / 2
                title: "Business"
                text: "For your company or team. Choose which specialists are on."
                chosen: root.onboarding.mode === "business"
                onClicked: root.onboarding.chooseMode("business")
            }
        }
    }

    Component {
        id: namesStep
        Column {
            spacing: 14
            topPadding: 6
            Row {
                spacing: 14
                FormField {
                    width: (content.width - 14) / 2
                    fieldName: "onboardingUserName"
                    label: "Your name"
                    text: root.settings.userName
                    onEdited: text => root.settings.userName = text
                }
                FormField {
                    width: (content.width - 14) / 2
                    fieldName: "onboardingCompany"
                    label: "Company"
                    placeholderText: "Tessel Management"
                    text: root.onboarding.company
                    onEdited: text => root.onboarding.company = text
                }
            }
            FormField {
                width: content.width
                fieldName: "onboardingAssistantName"
                label: "Name of your assistant"
                text: root.settings.assistantName
                onEdited: text => root.settings.assistantName = text
            }
        }
    }

    Component {
        id: sourceStep
        Text {
            objectName: "onboardingSourceText"
            topPadding: 2
            width: content.width
            wrapMode: Text.WordWrap
            textFormat: Text.StyledText
            text: root.onboarding.sourceText
            color: Theme.muted
            font.family: Theme.bodyFont
            font.pixelSize: 14
            lineHeight: 1.4
        }
    }
}
