/*
 * Measures pairs of frames with libvmaf behind the LibraryMeter and LibraryContext interfaces.
 * SeqmeterOpenVmaf builds a Meter from the request and hands it over once its models have loaded.
 * The meter answers what can be known before measuring, such as whether a format is taken, and
 * makes contexts. A context is opened with its features and models, is fed pairs in order, is
 * flushed, and then gives the values of a pair by its index within that context, counted from 0.
 * Failures travel back as a FrameStatus, and the first one ends the call.
 */
#include "vmaf/vmaf_module.h"

#include <set>
#include <sys/mman.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include "measure/frame_result.h"
#include "vmaf/cambi_probe.h"
#include "vmaf/vmaf_models.h"

namespace {

using namespace vmaf_module;

// Picture pairs a context holds beside those its threads measure: the
// frame before, which motion is taken against, and the one being fed.
constexpr unsigned kPicturePairsHeld = 2;

// One libvmaf context with the models it scores with. Open comes first and once, then Feed for the
// pairs in order, then Flush, and Values and Aggregates after that. If Open refuses, the object is
// fit only for destruction.
class Context final : public LibraryContext {
public:
    Context(const std::vector<Metric>& metrics, const FrameFormat& format) : metrics_(metrics), format_(format) {}

    // The body runs before the members are destroyed, so the context is closed while the models it
    // was given are still alive.
    ~Context() override
    {
        // Null where Open was not called or vmaf_init gave no context.
        if (context_ != nullptr)
            vmaf_close(context_);
    }
    // A copy would hold the same context_ and close it a second time.
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // The order matters: the picture pool and the features belong to the context, so vmaf_init
    // comes first, and the features must be registered before the first pair is read. What a
    // refusal leaves half built is released by the destructor.
    FrameStatus Open(const std::string& model, unsigned threads)
    {
        VmafConfiguration configuration{};
        configuration.log_level = VMAF_LOG_LEVEL_NONE;
        configuration.n_threads = threads;
        if (vmaf_init(&context_, configuration) != 0)
            return Refused("Malloc error!");
        // Pictures come from a pool of the context's, which a frame goes
        // back to once measured: no allocation a frame, and a feeder that
        // runs ahead of libvmaf's threads waits for them.
        VmafPictureConfiguration pictures{};
        pictures.pic_params.w = static_cast<unsigned>(format_.width);
        pictures.pic_params.h = static_cast<unsigned>(format_.height);
        pictures.pic_params.bpc = static_cast<unsigned>(format_.bitDepth);
        pictures.pic_params.pix_fmt = PixelFormatOf(format_);
        // Two pictures make a pair, hence the factor: 4 threads give 2 * (4 + 2) = 12 pictures,
        // and 0 threads still give 4.
        pictures.pic_cnt = 2 * (threads + kPicturePairsHeld);
        if (vmaf_preallocate_pictures(context_, pictures) != 0)
            return Refused("Malloc error!");
        for (const Metric metric : metrics_) {
            FrameStatus status;
            if (metric == Metric::Ctc) {
                status = UseCtc();
            } else if (metric == Metric::Vmaf || metric == Metric::VmafNeg) {
                // A reference to the member, so that the loaded model lives as long as the
                // context. Values later picks between the same two by the same test.
                ModelPointer& slot = metric == Metric::Vmaf ? vmaf_ : vmafNeg_;
                // The request's model replaces plain VMAF's alone; VMAF-NEG is measured with
                // kNegModel whatever was asked for.
                status = LoadModel(metric == Metric::Vmaf ? model : kNegModel, MetricName(metric), slot);
                if (status.Found() && vmaf_use_features_from_model(context_, slot.get()) != 0)
                    status = Refused("libvmaf can't measure the features of VMAF model " + model);
            } else {
                // A metric not tested for by now is taken as CAMBI, here and in Values, so a new
                // Metric needs a branch of its own in both.
                const char* const feature = metric == Metric::PsnrHvs     ? "psnr_hvs"
                                            : metric == Metric::Ciede2000 ? "ciede"
                                                                          : "cambi";
                status = Use({feature, {}});
            }
            if (!status.Found())
                return status;
        }
        return {};
    }

    // Takes two pictures from the pool, fills them and passes them on under the next index. The
    // caller's buffers are copied before the return, so they may be reused at once, even while
    // libvmaf's threads still measure the pair.
    FrameStatus Feed(const uint8_t* org, const uint8_t* rec) override
    {
        VmafPicture reference{};
        VmafPicture distorted{};
        if (vmaf_fetch_preallocated_picture(context_, &reference) != 0)
            return Refused("Malloc error!");
        if (vmaf_fetch_preallocated_picture(context_, &distorted) != 0) {
            // The first picture goes back to the pool, which would otherwise stay one short.
            vmaf_picture_unref(&reference);
            return Refused("Malloc error!");
        }
        CopyFrame(org, format_, reference);
        CopyFrame(rec, format_, distorted);
        // libvmaf takes the pictures, and lets them go once measured.
        if (vmaf_read_pictures(context_, &reference, &distorted, fed_++) != 0)
            return Refused("libvmaf can't measure frame pair " + std::to_string(fed_ - 1));
        return {};
    }

    // Two null pictures tell libvmaf that no more come. It then finishes what its threads still
    // hold and the last frame's motion score, which waits for a following frame, so no pair may be
    // fed afterwards.
    FrameStatus Flush() override
    {
        if (vmaf_read_pictures(context_, nullptr, nullptr, 0) != 0)
            return Refused("libvmaf can't finish its measurements");
        return {};
    }

    // Writes the values of pair k into the places LibraryValueOf gives: one for most metrics, four
    // for PSNR-HVS and kCtcFeatureCount for the test conditions. Places of metrics not asked for
    // are left as they were, and after a refusal some may already be filled.
    FrameStatus Values(unsigned k, double* library) override
    {
        for (const Metric metric : metrics_) {
            const int place = LibraryValueOf(metric);
            bool ok = true;
            if (metric == Metric::Ctc) {
                ok = CtcValues(k, library + place);
            } else if (metric == Metric::Vmaf || metric == Metric::VmafNeg) {
                VmafModel* const model = (metric == Metric::Vmaf ? vmaf_ : vmafNeg_).get();
                ok = vmaf_score_at_index(context_, model, &library[place], k) == 0;
            } else if (metric == Metric::PsnrHvs) {
                const char* const names[] = {"psnr_hvs_y", "psnr_hvs_cb", "psnr_hvs_cr", "psnr_hvs"};
                // The test of ok ends the loop at the first missing score, so that a later success
                // can't hide it.
                for (int i = 0; i < 4 && ok; ++i)
                    ok = vmaf_feature_score_at_index(context_, names[i], &library[place + i], k) == 0;
            } else {
                // Scores are looked up by the name libvmaf stores them under, which differs from
                // the name Open asks for the feature by: "ciede" is stored as "ciede2000".
                const char* const name = metric == Metric::Ciede2000 ? "ciede2000" : "Cambi_feature_cambi_score";
                ok = vmaf_feature_score_at_index(context_, name, &library[place], k) == 0;
            }
            if (!ok)
                return Refused(std::string("libvmaf has no ") + MetricName(metric) + " for frame pair " +
                               std::to_string(k));
        }
        return {};
    }

    FrameStatus Aggregates(std::vector<std::pair<std::string, double>>& aggregates) override
    {
        aggregates.clear();
        // UseCtc alone sets this model, so a null one means that the test conditions were not
        // asked for: the list stays empty, and that is no error.
        if (ctcVmaf_ == nullptr)
            return {};
        // libvmaf hands its aggregates over in its output alone: written to
        // a file in memory, and read back.
        const int file = memfd_create("seqmeter-vmaf", MFD_CLOEXEC);
        if (file < 0)
            return Refused("Malloc error!");
        // vmaf_write_output takes a path, not a descriptor. This path opens the same memory file,
        // so it must be used before the descriptor is closed.
        const std::string path = "/proc/self/fd/" + std::to_string(file);
        std::string text;
        if (vmaf_write_output(context_, path.c_str(), VMAF_OUTPUT_FORMAT_JSON) == 0) {
            char buffer[65536];
            // Reads on from as many bytes as the text already holds: 100000 bytes come as 65536
            // from offset 0 and 34464 from offset 65536, and the read at 100000 gives 0 and ends
            // the loop.
            for (ssize_t got; (got = pread(file, buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0;)
                text.append(buffer, static_cast<size_t>(got));
        }
        close(file);
        // With exceptions off, bad JSON gives a discarded value. A failed write leaves the text
        // empty, which is no JSON either, so both end in the refusal below.
        const nlohmann::ordered_json output = nlohmann::ordered_json::parse(text, nullptr, false);
        // The key is looked for before it is read, since reading a missing key of a constant
        // object is undefined in this library.
        if (output.is_discarded() || !output.contains("aggregate_metrics") || !output["aggregate_metrics"].is_object())
            return Refused("libvmaf gave no aggregate of the test conditions' set");
        for (const auto& [name, value] : output["aggregate_metrics"].items())
            if (value.is_number())
                aggregates.emplace_back(name, value.get<double>());
        return {};
    }

private:
    // A feature once, whichever metrics ask for it.
    FrameStatus Use(const FeatureUse& use)
    {
        // The key is the name followed by ":option=value" for each option, so a feature with
        // different options counts as another one. The features of models are registered elsewhere
        // and don't enter this set.
        std::string key = use.name;
        for (const auto& [option, value] : use.options)
            key += std::string(":") + option + "=" + value;
        // The insertion fails for a key already held, and the repeated request counts as done.
        if (!used_.insert(key).second)
            return {};
        // Stays null for a feature without options, and the first option set creates the
        // dictionary.
        VmafFeatureDictionary* options = nullptr;
        for (const auto& [option, value] : use.options)
            vmaf_feature_dictionary_set(&options, option, value);
        if (vmaf_use_feature(context_, use.name, options) != 0)
            return Refused(std::string("libvmaf can't measure ") + use.name);
        return {};
    }

    // Registers both models' features and then the listed ones. Each step runs only while the
    // status is good, so the refusal returned is the first. These models are separate from vmaf_
    // and vmafNeg_: the conditions fix theirs, while the request may name another for plain VMAF.
    FrameStatus UseCtc()
    {
        FrameStatus status = LoadModel(kDefaultModel, "ctc_vmaf", ctcVmaf_);
        if (status.Found())
            status = LoadModel(kNegModel, "ctc_vmaf_neg", ctcVmafNeg_);
        if (status.Found() && (vmaf_use_features_from_model(context_, ctcVmaf_.get()) != 0 ||
                               vmaf_use_features_from_model(context_, ctcVmafNeg_.get()) != 0))
            status = Refused("libvmaf can't measure the test conditions' VMAF");
        for (const FeatureUse& use : kCtcUses)
            if (status.Found())
                status = Use(use);
        return status;
    }

    // Fills kCtcFeatureCount values in the order of kCtcFeatures, stopping at the first that
    // libvmaf lacks. The two VMAF scores are computed from a model, the others read as features.
    bool CtcValues(unsigned k, double* values)
    {
        for (int i = 0; i < kCtcFeatureCount; ++i) {
            const std::string shown = kCtcFeatures[i];
            bool ok = false;
            if (shown == "vmaf" || shown == "vmaf_neg") {
                VmafModel* const model = (shown == "vmaf" ? ctcVmaf_ : ctcVmafNeg_).get();
                ok = vmaf_score_at_index(context_, model, &values[i], k) == 0;
            } else {
                const char* const score = ScoreName(shown);
                ok = vmaf_feature_score_at_index(context_, score != nullptr ? score : shown.c_str(), &values[i], k) == 0;
            }
            if (!ok)
                return false;
        }
        return true;
    }

    const std::vector<Metric> metrics_;
    const FrameFormat format_;
    VmafContext* context_ = nullptr;
    ModelPointer vmaf_;
    ModelPointer vmafNeg_;
    ModelPointer ctcVmaf_;
    ModelPointer ctcVmafNeg_;
    std::set<std::string> used_;
    // The index the next pair gets, and so the number of pairs handed over.
    unsigned fed_ = 0;
};

// Holds the request and answers for it; the measuring is left to the contexts it makes.
class Meter final : public LibraryMeter {
public:
    explicit Meter(const LibraryRequest& request) : request_(request)
    {
        // The default is filled in here, so that Check, Model, Reach and NewContext all see the
        // same name.
        if (request_.model.empty())
            request_.model = kDefaultModel;
    }

    FrameStatus Check()
    {
        // libvmaf's log goes to standard error, which carries only this
        // tool's messages: its level is set with a context.
        VmafConfiguration quiet{};
        quiet.log_level = VMAF_LOG_LEVEL_NONE;
        VmafContext* context = nullptr;
        if (vmaf_init(&context, quiet) == 0)
            vmaf_close(context);
        // The model is loaded once here, so that a bad one is refused before
        // any frame is read.
        for (const Metric metric : request_.metrics) {
            if (metric != Metric::Vmaf && metric != Metric::VmafNeg)
                continue;
            // Freed at the end of each turn: the load is a trial, and a context loads its own
            // models.
            ModelPointer model;
            const FrameStatus status = LoadModel(metric == Metric::Vmaf ? request_.model : kNegModel, "vmaf", model);
            if (!status.Found())
                return status;
        }
        return {};
    }

    std::string Version() const override { return vmaf_version(); }

    // Names the model of plain VMAF, and is empty where that metric was not asked for, even if
    // VMAF-NEG was.
    std::string Model() const override
    {
        for (const Metric metric : request_.metrics)
            if (metric == Metric::Vmaf)
                return request_.model;
        return "";
    }

    // The widest reach among the metrics, or none where it is unknown or the whole run is needed.
    // PSNR-HVS, CIEDE2000 and CAMBI look at one frame and add nothing: CAMBI alone gives 0, and
    // with VMAF-NEG beside it 1.
    std::optional<int> Reach() const override
    {
        int reach = 0;
        for (const Metric metric : request_.metrics) {
            // APSNR sums over the whole run: one context must see it all.
            if (metric == Metric::Ctc)
                return std::nullopt;
            if (metric == Metric::VmafNeg)
                reach = std::max(reach, 1);
            if (metric != Metric::Vmaf)
                continue;
            const std::optional<int> model = IsJsonPath(request_.model) ? FileReach(request_.model)
                                                                        : BuiltInReach(request_.model);
            if (!model.has_value())
                return std::nullopt;
            reach = std::max(reach, *model);
        }
        return reach;
    }

    // An empty string means that the format is taken.
    std::string Refusal(const FrameFormat& format) const override
    {
        if (format.bitDepth < 8 || format.bitDepth > 16)
            return "libvmaf takes samples of 8 to 16 bits, and " + DescribeFrameFormat(format) + " has " +
                   std::to_string(format.bitDepth);
        if (format.width > UINT32_MAX / 4 || format.height > UINT32_MAX / 4)
            return "libvmaf takes frames of fewer samples than " + DescribeFrameFormat(format);
        // These compare colour: libvmaf fails them on frames of Y alone.
        if (format.layout == ChromaLayout::Gray)
            for (const Metric metric : request_.metrics)
                if (metric == Metric::PsnrHvs || metric == Metric::Ciede2000 || metric == Metric::Ctc)
                    return std::string(MetricName(metric)) + " needs chroma planes, and " +
                           DescribeFrameFormat(format) + " has Y alone";
        // CAMBI's answer depends on the format alone, so the first metric that involves it settles
        // the matter.
        for (const Metric metric : request_.metrics)
            if (metric == Metric::Cambi || metric == Metric::Ctc)
                return CambiRefusal(format);
        return "";
    }

    // The caller's pointer is set only when the context opened; otherwise the new object is
    // destroyed here and the pointer keeps what it had.
    FrameStatus NewContext(const FrameFormat& format, unsigned threads,
                           std::unique_ptr<LibraryContext>& context) override
    {
        auto made = std::make_unique<Context>(request_.metrics, format);
        const FrameStatus status = made->Open(request_.model, threads);
        if (status.Found())
            context = std::move(made);
        return status;
    }

private:
    LibraryRequest request_;
};

}  // namespace

const char* SeqmeterVmafBuild()
{
    return SEQMETER_BUILD_ID;
}

// The status is written in either case, the meter only on success. The request is copied into the
// meter, so it need not outlive the call.
void SeqmeterOpenVmaf(const LibraryRequest* request, std::unique_ptr<LibraryMeter>* meter, FrameStatus* status)
{
    auto made = std::make_unique<Meter>(*request);
    *status = made->Check();
    if (status->Found())
        *meter = std::move(made);
}
