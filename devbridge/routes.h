#pragma once

// The route groups of the Bridge API. Each group registers its paths on the router and
// keeps its state in the Store; adding a group means one more register function here.

#include <QString>

#include <optional>

namespace devbridge {

class CoreRuns;
class DocumentLibrary;
class Router;
class Store;

void registerDashboardRoutes(Router &router, Store &store); // /core/v1/models, /appconfig, /state, /runs, /memories
void registerSourceRoutes(Router &router, Store &store);    // /sources
void registerWorkRoutes(Router &router, Store &store);      // /cron, /goals
void registerCatalogRoutes(Router &router, Store &store);   // /mcp
void registerKnowledgeRoutes(Router &router, Store &store, DocumentLibrary &documents); // /documents, /rules, /specialists
void registerMissionRoutes(Router &router, Store &store);   // /missions, /operator/roles
void registerCoreRunRoutes(Router &router, CoreRuns &runs); // /core/v1/runs
void registerSpeechRoutes(Router &router);                  // /tts (espeak-ng)

// What the speech-to-text route answers instead of recognising, set by tests.
struct SpeechToTextHooks {
    std::optional<QString> forcedTranscript;
};
class RecognitionPool;
void registerSttRoutes(Router &router, const SpeechToTextHooks &hooks, RecognitionPool &pool); // /stt (pocketsphinx)

struct ApiReply;
struct ApiRequest;
// The /_devbridge/core/... control routes; nothing for any other path.
std::optional<ApiReply> handleCoreControl(CoreRuns &runs, const ApiRequest &request);
// The /_devbridge/stt control route; nothing for any other path.
std::optional<ApiReply> handleSttControl(SpeechToTextHooks &hooks, const ApiRequest &request);

} // namespace devbridge
