#include "appdescription.h"

namespace kelvo {

AppDescription describeApplication()
{
    return {
        .productName = QStringLiteral("Kelvo Desk"),
        .version = QStringLiteral("0.2.0"),
        .identifier = QStringLiteral(KELVO_APP_ID), // com.kelvodesk.app, set in CMakeLists.txt
        .executableName = QStringLiteral("kelvo-desk"),
        .windowTitle = QStringLiteral("Kelvo"),
        .windowSize = QSize(1280, 820),
        .minimumWindowSize = QSize(980, 640),
    };
}

} // namespace kelvo
