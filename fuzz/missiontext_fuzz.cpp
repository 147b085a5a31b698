// The operator's text work on what the Core replies: the plan in an orchestrator reply,
// the final version in a review, and templates with {{placeholders}}. The first line is
// the brief (and a variable), the rest is the reply, the review and the template.

#include "fuzzinput.h"
#include "mission.h"
#include "missiontext.h"

#include <cstdlib>

using namespace kelvo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::FuzzInput input(data, size);
    const QString brief = QString::fromUtf8(input.line());
    const QString reply = QString::fromUtf8(input.rest());

    const PlanReading reading = extractPlan(reply, brief);
    // Whatever the reply, the plan has work for the builder: the fallback builds the brief.
    if (reading.plan.builder.trimmed().isEmpty() && !brief.trimmed().isEmpty())
        std::abort();
    if (!reading.usable && reading.plan.builder != brief)
        std::abort();
    if (characterCount(reading.plan.title) > 50 && !reading.usable)
        std::abort();

    const QString deliverable = extractFinalDeliverable(reply);
    if (deliverable.size() > reply.size())
        std::abort();

    const TemplateVariables variables{{QStringLiteral("brief"), brief},
                                      {QStringLiteral("task"), QStringLiteral("{{brief}}")},
                                      {QStringLiteral("draft"), deliverable}};
    (void)fillTemplate(reply, variables);
    // A template without braces comes back as it was.
    if (!reply.contains(u'{') && fillTemplate(reply, variables) != reply)
        std::abort();
    return 0;
}
