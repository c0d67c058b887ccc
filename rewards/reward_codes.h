#pragma once
// The reward codes a rewarded video grants (the values stored in Data_GF::AdType before a video is asked
// for): one list for the requesters and the dispatcher, so neither spells a number of its own.
namespace rewards::codes {

inline constexpr int kCoins500 = 2;
inline constexpr int kCoins1000 = 3;
inline constexpr int kCoins1000Too = 4; // the same grant as kCoins1000
inline constexpr int kDoubleReward = 5;
inline constexpr int kStoreOffer = 6;
inline constexpr int kTryFreeModeAnimal = 8; // Data_GF::ID: the free-mode animal whose look is taken
inline constexpr int kTryAnimal = 10;
inline constexpr int kUnlockLevel = 11;
inline constexpr int kPlayLevel = 12;
inline constexpr int kUnlockAnimal = 13;
inline constexpr int kFirstAbility = 14; // ability slot n is kFirstAbility + n, up to the tornado's 18
inline constexpr int kLastAbility = 18;
inline constexpr int kFreeMode = 19;

} // namespace rewards::codes
