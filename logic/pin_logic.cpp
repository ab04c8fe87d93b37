// The registered outputs' sums are what the register loads at the clock, read at the pin:
// through the XOR on the 16V8/20V8 and through S0 on the 22V10 both come to "the pin shows the
// OR when active high", so one polarity rule serves both kinds.
#include "logic/pin_logic.h"

namespace logic {

Sum RowSum(const Model& model, int row) {
    Sum sum;
    const Term& term = model.terms[row];
    if (term.AlwaysFalse()) return sum;
    std::vector<PinLiteral> product;
    for (int c : term.columns)
        product.push_back(LiteralOf(model, c));
    // A pin taken both ways through two columns (feedback and pin) is as false as one pair.
    for (const PinLiteral& a : product)
        for (const PinLiteral& b : product)
            if (a.pin == b.pin && a.inverted != b.inverted) return sum;
    sum.products.push_back(std::move(product));
    return sum;
}

std::vector<OutputLogic> OutputsOf(const Model& model) {
    std::vector<OutputLogic> outputs;
    for (const Macrocell& cell : model.cells) {
        OutputLogic out;
        out.pin = cell.pin;
        out.activeHigh = cell.activeHigh;
        for (int r = cell.firstRow; r < cell.firstRow + cell.rowCount; ++r)
            for (auto& product : RowSum(model, r).products)
                out.sum.products.push_back(std::move(product));
        switch (cell.enable) {
        case Enable::Always:
            out.enable.products.emplace_back();
            break;
        case Enable::OePin:
            out.enable.products.push_back({PinLiteral{model.layout.oePin, true}});
            break;
        case Enable::Term:
            out.enable = RowSum(model, cell.oeRow);
            break;
        }
        if (cell.function != Function::Input && !out.enable.products.empty())
            out.role = cell.function == Function::Registered ? PinRole::Registered
                                                             : PinRole::Combinational;
        outputs.push_back(std::move(out));
    }
    return outputs;
}

} // namespace logic
