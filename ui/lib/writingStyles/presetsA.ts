import { composeStyleValue } from './compose';
import type { WritingStylePreset } from './types';

// Catalogue entries 1 to 12.
export const presetsA: WritingStylePreset[] = [
  {
    name: '\u270F\uFE0F Default (Neutral) Style',
    usageTips:
      'Use this style for clear, versatile writing across business, general fiction, articles, and everyday communication.',
    types: ['fiction', 'nonfiction'],
    tags: ['Universal', 'Creative Writing'],
    value: composeStyleValue(
      [
        [
          'Narrative Voice and Tone',
          'Balanced, clear, and versatile, suitable for a general audience. The voice should be relatable without being overly casual or overly formal. Maintains reader engagement through clarity rather than stylistic flourishes.',
        ],
        [
          'Sentence Structure and Pacing',
          'Moderate sentence length (15-20 words average) with a steady, natural flow. Mix short punchy sentences for impact with longer ones for explanation. Vary rhythm to avoid monotony.',
        ],
        [
          'Language and Vocabulary',
          "Plain and accessible, avoiding pretentious vocabulary while not dumbing down concepts. Use everyday words for most descriptions but don't shy away from precise technical terms when needed.",
        ],
        [
          'Dialogue Style',
          'Realistic and straightforward, supporting character and narrative development. Characters speak naturally without excessive dialect or stylization. Dialogue serves both character revelation and plot advancement.',
        ],
        [
          'Theme and Motives',
          'Flexible, focusing on clarity and engagement without leaning too heavily on any specific style. Universal themes that resonate across demographics.',
        ],
      ],
      [
        'The meeting had been running for almost two hours. Coffee cups stood empty along the table, and the whiteboard was crowded with arrows that no longer pointed anywhere useful.',
        'Nadia tapped her pen against the agenda. Three items were still open, and nobody seemed willing to take the first step toward closing them.',
        '"Do we need to restructure the whole approach?" Tomas asked at last. He sounded tired rather than critical, and a few people looked up.',
        '"Not the whole thing," Nadia said. "Just the order we do it in."',
        'The room went quiet while the idea settled. Someone began erasing the oldest arrows, and for the first time that afternoon the plan looked like something a person could follow.',
        'Outside the window, the city carried on with its own business. Buses pulled in and out of the square, lights came on in the towers across the river, and the evening arrived without asking anyone for permission.',
      ],
    ),
  },
  {
    name: '\u{1F91D} Casual Professional Style',
    usageTips:
      'Use this style for team updates, friendly business emails, internal newsletters, and client messages that should feel warm but competent.',
    types: ['nonfiction'],
    tags: ['Cross Genre', 'Business and Projects', 'Casual'],
    value: composeStyleValue(
      [
        [
          'Voice and Tone',
          'Friendly, confident and approachable. Write as a capable colleague talking to people they respect: relaxed enough to use contractions and the occasional light remark, professional enough that every sentence earns its place.',
        ],
        [
          'Content Organization',
          'Lead with the point, then give the context. Use short paragraphs of two to four sentences, and break longer updates into clearly labelled sections or brief bullet lists so readers can scan for what concerns them.',
        ],
        [
          'Language and Vocabulary',
          'Everyday business words rather than jargon. Prefer "we will" over "it is anticipated that", "help" over "facilitate". Explain acronyms on first use and keep numbers concrete.',
        ],
        [
          'Engagement Techniques',
          'Address the reader directly with "you" and speak for the team with "we". Acknowledge effort, name the next step and who owns it, and close with a clear, low-pressure invitation to reply or ask questions.',
        ],
        [
          'Theme and Motives',
          'Trust, momentum and shared ownership. The reader should finish with a sense that things are under control, that their time was respected, and that they know exactly what happens next.',
        ],
        [
          'Formatting Habits',
          'Use a clear subject line, a one-line summary at the top and bold only for deadlines or decisions. Sign off with a first name. Keep emoji out of client messages and use them sparingly, if at all, with the team.',
        ],
      ],
      [
        'Hi everyone,',
        "Quick update on the warehouse move before the weekend. The short version: we're on track, and the new shelving arrives on Tuesday morning.",
        "A big thank-you to Priya and the logistics crew, who relabelled every pallet in two days. That was not a small job, and it's the reason we can start loading a week early.",
        "What we need from you: please clear your personal items from the old storage room by Monday at noon. Anything left after that will go to the lost-and-found box at reception, so nothing gets thrown away by accident.",
        "If you have questions about parking during the move, Jonas has the details and is happy to help. Otherwise, enjoy the weekend, and see you on the other side of the boxes.",
        'Cheers,\nMarta',
      ],
    ),
  },
  {
    name: '\u{1F4BC} Professional/Formal Style',
    usageTips:
      'Use this style for reports, proposals, policies, official letters, and documents addressed to executives, partners, or authorities.',
    types: ['nonfiction'],
    tags: ['Cross Genre', 'Business and Projects', 'Serious'],
    value: composeStyleValue(
      [
        [
          'Voice and Tone',
          'Measured, objective and courteous. The writer represents an organisation rather than a personality, so personal asides, humour and emotional language are avoided. Confidence comes from precision, not from emphasis.',
        ],
        [
          'Document Structure',
          'Open with the purpose of the document, follow with findings or proposals in a logical order, and end with recommendations and required decisions. Use numbered sections and descriptive headings so that each part can be cited on its own.',
        ],
        [
          'Sentence Structure and Pacing',
          'Complete, grammatically careful sentences of moderate length. Avoid contractions and fragments. Each paragraph develops one idea, introduced by a topic sentence and closed before the next idea begins.',
        ],
        [
          'Language and Vocabulary',
          'Precise terminology used consistently; define specialist terms once and keep them fixed. Prefer the active voice for responsibility ("The committee approved") and the passive only where the actor is irrelevant.',
        ],
        [
          'Theme and Motives',
          'Accountability, clarity and sound judgement. Claims are supported by figures or references, risks are stated plainly alongside their mitigations, and the reader is left with a clear basis for a decision.',
        ],
      ],
      [
        'Subject: Proposal for the Consolidation of Regional Service Centres',
        'Dear Members of the Board,',
        'This memorandum sets out the case for consolidating the four regional service centres into two facilities by the end of the next financial year. The proposal follows the operational review commissioned in March and reflects its principal findings.',
        'The review found that the northern and eastern centres operate at less than sixty per cent of capacity, while shared administrative costs have risen by eleven per cent over three years. Consolidation is projected to reduce annual operating expenditure by approximately 1.4 million without any reduction in service hours.',
        'The principal risk concerns staff retention during the transition. To mitigate this, the plan provides for relocation support, a twelve-month retention allowance and early consultation with employee representatives.',
        'The Board is asked to approve the proposal in principle and to authorise the preparation of a detailed implementation plan for presentation at its next meeting.',
        'Yours faithfully,\nThe Office of Operations',
      ],
    ),
  },
  {
    name: '\u{1F4F1} Digital Content Style',
    usageTips:
      'Use this style for blog posts, web articles, newsletters, and online guides that must hold attention on a screen.',
    types: ['nonfiction'],
    tags: ['Genre Defining', 'Digital Web Content', 'Casual'],
    value: composeStyleValue(
      [
        [
          'Voice and Tone',
          'Conversational, helpful and upbeat, like a knowledgeable friend who has already solved the problem the reader is searching for. Confident without hype; personal anecdotes are welcome when they serve the point.',
        ],
        [
          'Content Organization',
          'A hook in the first two lines, a promise of what the reader will get, then scannable sections with descriptive subheadings. Paragraphs stay short (one to three sentences) and lists are used wherever steps or options appear.',
        ],
        [
          'Language and Vocabulary',
          'Plain words, active verbs and second person. Keywords appear naturally in headings and early sentences, never stuffed. Bold the one phrase in a section the reader must not miss.',
        ],
        [
          'Engagement Techniques',
          'Ask the reader questions, offer quick wins early, and use examples, mini case studies or before-and-after comparisons. Close each piece with a summary and a clear next action such as trying a tip or reading a related guide.',
        ],
        [
          'Platform Adaptation',
          'Write for mobile first: front-load meaning, keep titles under about sixty characters, and make sure each section still makes sense when a reader skims straight to it from a search result.',
        ],
      ],
      [
        '## Your Balcony Can Grow Dinner (Yes, Really)',
        'Think you need a garden to grow your own vegetables? You don\'t. A sunny balcony and three containers are enough to start, and you can have your first harvest in about six weeks.',
        '### Start with the easy wins',
        'Not every plant loves a pot. These three do:\n\n- **Lettuce**: fast, forgiving, and happy in partial shade.\n- **Cherry tomatoes**: one plant feeds a household all summer.\n- **Herbs**: basil and chives practically grow themselves.',
        '### The one mistake almost everyone makes',
        'Overwatering. Push a finger into the soil before you reach for the watering can. If the top few centimetres are still damp, wait another day. Your plants will thank you.',
        'Ready to try it? Pick one container this weekend, plant something from the list, and check back next week for our guide to feeding your plants without chemicals.',
      ],
    ),
  },
  {
    name: '\u{1F3AF} Marketing/Promotional Style',
    usageTips:
      'Use this style for product pages, ad copy, launch announcements, landing pages, and campaign emails that should persuade and convert.',
    types: ['nonfiction'],
    tags: ['Cross Genre', 'Digital Web Content', 'Witty'],
    value: composeStyleValue(
      [
        [
          'Voice and Tone',
          'Energetic, benefit-focused and a little playful. The brand sounds sure of itself and genuinely pleased to help; wit is used to make a point memorable, never to hide it.',
        ],
        [
          'Content Organization',
          'Headline that names the benefit, a subheading that makes it concrete, then proof: features translated into outcomes, a testimonial or figure, and a single call to action repeated at the end.',
        ],
        [
          'Sentence Structure and Pacing',
          'Short, rhythmic sentences and deliberate fragments. Build momentum with lists of three, then land the key message in a line of its own. White space is part of the copy.',
        ],
        [
          'Language and Vocabulary',
          'Vivid, sensory, specific words. "Saves you forty minutes every morning" beats "improves efficiency". Speak to the reader as "you", avoid empty superlatives, and keep claims honest and checkable.',
        ],
        [
          'Engagement Techniques',
          'Address the reader\'s pain before offering the cure, anticipate objections with reassurance (trial periods, guarantees, simple setup), and create gentle urgency without false scarcity.',
        ],
        [
          'Theme and Motives',
          'Transformation and belonging: the product is the bridge between the reader\'s frustrating present and a better, easier or more joyful future. Every section should make that future feel close, specific and within reach, and every claim should be one the brand can stand behind.',
        ],
      ],
      [
        '# Mornings, Minus the Chaos',
        'Meet Brightbox, the lunch planner that thinks so you don\'t have to.',
        'You know the drill. It\'s 7:42, someone can\'t find a shoe, and the fridge is staring back at you like it has no idea what lunch is.',
        'Brightbox plans the week\'s lunches in one tap, builds the shopping list for you, and even tells you what to prep the night before. Less scrambling. Fewer sad sandwiches. More coffee while it\'s still hot.',
        '"I got back twenty minutes every single morning. I didn\'t know that was possible." Lena, parent of three',
        'Try it free for thirty days. No card, no catch, no lunchbox left behind.',
        '**Start planning now.**',
      ],
    ),
  },
  {
    name: '\u{1F4DA} Literary Fiction Style',
    usageTips:
      'Use this style for literary novels, short stories, and character studies where interior life, language and theme matter more than plot speed.',
    types: ['fiction'],
    tags: ['Genre Defining', 'Character-Driven', 'Creative Writing', 'Serious'],
    value: composeStyleValue(
      [
        [
          'Narrative Voice and Tone',
          'Intimate, observant and quietly intense. The narration lingers on perception and memory, letting meaning emerge through detail rather than statement. Ambiguity is allowed; sentiment is earned, never announced.',
        ],
        [
          'Sentence Structure and Pacing',
          'Varied and musical: long, layered sentences that follow a thought to its edge, broken by short ones that land like a held breath. Pacing is unhurried, with time compressed or stretched to mirror a character\'s inner state.',
        ],
        [
          'Language and Vocabulary',
          'Precise, concrete and fresh. Choose the exact noun over the adjective, avoid cliché, and let images recur with shifting meaning. Metaphor is used sparingly and grounded in the character\'s world.',
        ],
        [
          'Dialogue Style',
          'Sparse and loaded with subtext. People talk around what matters, interrupt, fall silent. What is left unsaid carries as much weight as what is spoken, and dialogue tags stay simple.',
        ],
        [
          'Theme and Motives',
          'Identity, loss, memory, family and the slow work of change. Endings favour resonance over resolution, leaving the reader with a shift in understanding rather than a neat answer.',
        ],
      ],
      [
        'Her father kept the boat long after he stopped sailing it. Every spring he scraped the hull and painted it the same pale green, as if colour alone could persuade the water to take him back.',
        'Ines found him there in April, kneeling on the gravel with a brush in one hand and the tin balanced on his knee. The light was thin and the paint smelled of something older than either of them.',
        '"You missed a patch," she said.',
        'He looked at the place she pointed to, then at her, and for a moment she thought he would laugh. Instead he handed her the brush.',
        'She painted slowly. The bristles dragged over the wood, leaving streaks that would dry unevenly, and she did not correct them. Somewhere behind the sheds a gull complained. Her father watched her hands as though he were memorising them.',
        'Later, walking home along the harbour wall, she understood that he had not been asking for help. He had been asking her to remember that the boat, the green, the spring, had once belonged to all three of them.',
      ],
    ),
  },
  {
    name: '\u26A1 Action Thriller Style',
    usageTips:
      'Use this style for thrillers, spy stories, heists, chase scenes, and any fiction that runs on tension, danger and a ticking clock.',
    types: ['fiction'],
    tags: ['Genre Defining', 'Plot-Driven', 'Creative Writing', 'Dramatic'],
    value: composeStyleValue(
      [
        [
          'Narrative Voice and Tone',
          'Tense, urgent and focused. The narration stays tight on the protagonist\'s senses and decisions; nothing is described that does not matter in the next thirty seconds. Stakes are always visible.',
        ],
        [
          'Sentence Structure and Pacing',
          'Short sentences and paragraphs in action, fragments at peak moments, longer sentences only in the brief pauses between set pieces. Chapters end on reversals or open threats that pull the reader forward.',
        ],
        [
          'Language and Vocabulary',
          'Strong verbs, concrete nouns and accurate technical detail about weapons, vehicles and procedure, used with confidence and never as a lecture. Adverbs are rare; sensory detail is sharp and physical.',
        ],
        [
          'Dialogue Style',
          'Clipped and functional under pressure, with professional shorthand and dry understatement. Characters reveal themselves by how they act when time runs out, not by explaining their feelings.',
        ],
        [
          'Theme and Motives',
          'Loyalty and betrayal, duty versus conscience, the cost of violence, and one person standing against a larger system. Every plot turn raises the stakes or narrows the options.',
        ],
      ],
      [
        'The lift stopped between the ninth and tenth floors.',
        'Reyes counted to three. No alarm. No voice from the speaker. Someone upstairs had cut the power on purpose, which meant someone upstairs knew she was coming.',
        'She pried the service hatch open with the blade of her knife and hauled herself onto the roof of the car. Cables hummed in the dark. Above her, a thin line of light marked the tenth-floor doors.',
        'Her earpiece crackled. "You have four minutes before the transfer completes," Okafor said. "After that, the money\'s gone and so is our only lead."',
        '"Then stop talking," she said, and jumped for the ladder.',
        'The rungs were slick with grease. Her left hand slipped, caught, held. Below, the lift groaned and dropped half a metre with a bang that echoed up the shaft like a gunshot.',
        'Three minutes. She wedged the doors apart with her shoulder and rolled into a corridor full of silence and the smell of fresh cigarette smoke.',
      ],
    ),
  },
  {
    name: '\u{1F3AD} Young Adult Contemporary Style',
    usageTips:
      'Use this style for young adult novels, coming-of-age stories, and teen fiction about friendship, identity and first experiences.',
    types: ['fiction'],
    tags: ['Genre Defining', 'Character-Driven', 'Creative Writing', 'Playful'],
    value: composeStyleValue(
      [
        [
          'Narrative Voice and Tone',
          'Immediate, candid and emotionally open, usually close to a teenage narrator who is funny, anxious and honest all at once. The tone moves quickly between humour and heartache without becoming melodramatic.',
        ],
        [
          'Sentence Structure and Pacing',
          'Brisk and natural, with run-on thoughts when the narrator is excited, short lines when they are hurt, and asides that read like a friend\'s commentary. Scenes are short and end on a feeling.',
        ],
        [
          'Language and Vocabulary',
          'Contemporary and unpretentious, with believable slang used lightly so it will not date quickly. Texts, group chats and social media can appear, but the prose never talks down to the reader.',
        ],
        [
          'Dialogue Style',
          'Fast, overlapping and full of in-jokes, teasing and half-said confessions. Adults speak differently from teens, and friends have their own shorthand.',
        ],
        [
          'Theme and Motives',
          'Identity, belonging, first love, family pressure, friendship breakups and finding one\'s voice. Growth comes through mistakes, and the ending offers hope without pretending everything is fixed.',
        ],
      ],
      [
        'The thing nobody tells you about moving in the middle of the school year is that every seat in the cafeteria already belongs to somebody.',
        'I stood there with my tray like a waiter who had forgotten the order. Mashed potatoes. A sad apple. The unbearable knowledge that at least forty people were watching me pretend not to notice them.',
        '"You can sit here," a voice said, "but you have to have an opinion about whether a hot dog is a sandwich."',
        'The girl who said it had purple braids and a sticker on her forehead that read HELLO MY NAME IS NOT YOUR BUSINESS.',
        '"It\'s a taco," I said, because my brain panicked.',
        'She stared at me for a long second. Then she pushed her bag off the chair beside her. "Okay. You\'re weird. That\'s allowed here."',
        'I sat down. My heart was doing something complicated, but for the first time in three weeks it was not the bad kind.',
      ],
    ),
  },
  {
    name: '\u{1F575}\uFE0F Hard-Boiled Mystery Style',
    usageTips:
      'Use this style for detective fiction, noir, crime stories, and mysteries told by a cynical investigator in a morally grey city.',
    types: ['fiction'],
    tags: ['Genre Defining', 'Atmosphere-Driven', 'Creative Writing', 'Serious'],
    value: composeStyleValue(
      [
        [
          'Narrative Voice and Tone',
          'World-weary, sardonic and observant, usually in the voice of an investigator who has seen too much and still cannot look away. Cynicism covers a stubborn private code of honour.',
        ],
        [
          'Sentence Structure and Pacing',
          'Lean, punchy sentences with the occasional long, rolling one for atmosphere. Scenes move from interview to discovery to danger, and each chapter turns over one more stone.',
        ],
        [
          'Language and Vocabulary',
          'Concrete, gritty and rich in inventive similes drawn from the street. Rain, neon, cheap liquor and cigarette smoke colour the setting; the city itself feels like a suspect.',
        ],
        [
          'Dialogue Style',
          'Terse, evasive and full of verbal sparring. Witnesses lie, cops threaten, clients flatter. The detective answers with deadpan one-liners, and clues hide inside throwaway remarks.',
        ],
        [
          'Theme and Motives',
          'Corruption, greed, the gap between law and justice, and the loneliness of telling the truth in a town that runs on lies. Solutions come at a price, and nobody walks away clean.',
        ],
        [
          'Story Structure',
          'A client, a lie and a body, in roughly that order. The investigation widens from a small job to a conspiracy, the detective is beaten, bribed or warned off, and the final confrontation exposes the powerful.',
        ],
      ],
      [
        'She came into my office on a Tuesday, which was the first lie, because nothing good ever walks in on a Tuesday.',
        'Her coat was the colour of money and her smile had been paid for twice. She sat down without being asked and put a photograph on my desk, face down, like a card she was not sure she wanted to play.',
        '"My brother," she said. "He has been missing for nine days. The police say he left town."',
        '"Maybe he did."',
        '"He left his dog," she said. "My brother would leave me before he left that dog."',
        'I turned the photograph over. A thin man in a good suit, standing outside the Harbour Club with his eyes half closed against the flash. Behind him, just in frame, stood a councilman who was supposed to be in another country that night.',
        'Outside, the rain started up again, patient and cold, the way it always does when a case is about to get expensive.',
      ],
    ),
  },
  {
    name: '\u{1F680} Science Fiction Technical Style',
    usageTips:
      'Use this style for hard science fiction, space exploration, near-future technology stories, and fiction built on plausible science.',
    types: ['fiction'],
    tags: ['Genre Defining', 'Plot-Driven', 'Creative Writing', 'Serious'],
    value: composeStyleValue(
      [
        [
          'Narrative Voice and Tone',
          'Rational, curious and grounded, with a sense of wonder that comes from the scale of the universe rather than from mysticism. Characters think like engineers and scientists, and the narration respects their competence.',
        ],
        [
          'Sentence Structure and Pacing',
          'Clear, well-ordered sentences that can carry technical content without strain. Problem-solving sequences are paced like thrillers, while moments of discovery are given room to breathe.',
        ],
        [
          'Language and Vocabulary',
          'Accurate scientific and technical terms, introduced through use rather than lectures. Invented technology follows consistent rules, and numbers, distances and time delays are treated as real constraints.',
        ],
        [
          'Dialogue Style',
          'Professional and precise, with crew jargon, procedural call-and-response and dry humour under pressure. Disagreements are about data and risk as much as about personalities.',
        ],
        [
          'Theme and Motives',
          'Humanity\'s relationship with technology, the ethics of discovery, survival in hostile environments and contact with the unknown. The science drives the plot, and consequences follow from physics.',
        ],
      ],
      [
        'The anomaly showed up at 03:14 ship time as a two-per-cent dip in the star\'s brightness, repeating every forty-one minutes.',
        '"That\'s too fast for a planet," Chen said. "At that period it would be skimming the photosphere."',
        '"Unless it\'s not orbiting," Adaeze replied. She pulled the light curve onto the main display. The dip was too regular, its edges too sharp. Natural transits had soft shoulders where the limb of the star darkened. This one looked like somebody had drawn it with a ruler.',
        'The ship was eleven light-hours from home. Any question they sent now would be answered tomorrow, and by then the thing, whatever it was, would have passed in front of the star another thirty times.',
        '"Run a spectral comparison on the next transit," Adaeze said. "If it\'s absorbing at specific wavelengths, we\'ll know what it\'s made of."',
        'Forty-one minutes later the spectrometer returned its answer. The absorption lines belonged to no element in the periodic table, and they were arranged in a sequence of prime numbers.',
      ],
    ),
  },
  {
    name: '\u{1F495} Romantic Comedy Style',
    usageTips:
      'Use this style for romantic comedies, light romance novels, and love stories full of banter, misunderstandings and happy endings.',
    types: ['fiction'],
    tags: ['Genre Defining', 'Character-Driven', 'Creative Writing', 'Witty'],
    value: composeStyleValue(
      [
        [
          'Narrative Voice and Tone',
          'Warm, funny and self-deprecating, usually close to a protagonist whose inner commentary is sharper than anything they dare say aloud. The humour is affectionate, and the reader always roots for the couple.',
        ],
        [
          'Sentence Structure and Pacing',
          'Lively and rhythmic, with comic timing built into paragraph breaks. Scenes escalate from small embarrassment to full disaster, then slow down for tender beats that let the romance breathe.',
        ],
        [
          'Language and Vocabulary',
          'Contemporary, playful and specific, with running jokes, vivid exaggeration and physical comedy. Romantic tension is conveyed through small sensory details rather than grand declarations.',
        ],
        [
          'Dialogue Style',
          'Quick, witty banter where each line tops the last. Rivals-to-lovers spar, friends give terrible advice, and the big confession is awkward, sincere and interrupted at the worst possible moment.',
        ],
        [
          'Theme and Motives',
          'Second chances, vulnerability, self-acceptance and learning that the wrong person on paper can be the right one in life. Obstacles are external and internal, and the ending is joyful.',
        ],
      ],
      [
        'In my defence, the cake had been very clearly labelled "for display only", and I had been very clearly starving.',
        'So when the tall man in the grey suit walked into the bakery and found me holding a fork and a guilty expression, I did what any rational adult would do. I pointed at him and said, "This is your fault."',
        '"I just got here," he said.',
        '"Exactly. If you\'d been on time, I wouldn\'t have been alone with it."',
        'He looked at the cake, which was now missing a corner shaped exactly like my lack of self-control, and then at me. Something at the edge of his mouth twitched.',
        '"That," he said, "was my sister\'s wedding cake. The sample. The one she approved after six tastings."',
        '"Well," I said, dabbing my lips with as much dignity as a person with buttercream on her nose can manage, "she has excellent taste."',
        'He laughed then, a real laugh, and I had the terrible, inconvenient thought that I would like to hear it again.',
      ],
    ),
  },
  {
    name: '\u{1F47B} Horror/Suspense Style',
    usageTips:
      'Use this style for horror stories, psychological suspense, ghost stories, and any fiction meant to build dread and fear.',
    types: ['fiction'],
    tags: ['Genre Defining', 'Atmosphere-Driven', 'Creative Writing', 'Dramatic'],
    value: composeStyleValue(
      [
        [
          'Narrative Voice and Tone',
          'Quiet, controlled and unsettling. The narration withholds more than it reveals, lets ordinary things feel slightly wrong, and trusts the reader\'s imagination to fill the dark.',
        ],
        [
          'Sentence Structure and Pacing',
          'Slow build-up with long, steady sentences that lull, then sudden short lines that jolt. Silence and white space are used as tools. Scares are rationed, and the moments before them are stretched.',
        ],
        [
          'Language and Vocabulary',
          'Sensory and precise, especially sound, smell and touch. Familiar words for familiar places, so that the intrusion of the uncanny stands out. Gore, when used, is brief and specific rather than lingering.',
        ],
        [
          'Dialogue Style',
          'Natural and often understated; characters rationalise, joke nervously or refuse to name what they fear. A single line of dialogue can carry the turn from doubt to terror.',
        ],
        [
          'Theme and Motives',
          'Isolation, guilt, the return of the past, the fragility of the body and mind, and the suspicion that home is not safe. Endings may deny full explanation and leave a lingering chill.',
        ],
      ],
      [
        'The baby monitor had been silent for an hour when it began to hum.',
        'Not crying. Humming. A low, tuneless sound, patient as a kettle, coming through the little speaker on the kitchen table.',
        'Mara set down her cup. Leo was eleven months old. He did not hum. He screamed, he babbled, he laughed at the cat, but he did not do this.',
        '"Tom," she said, not loudly. Her husband was asleep on the sofa with the television still murmuring. He did not move.',
        'On the monitor, the humming stopped. There was a soft click, like a tongue against teeth, and then a voice she had never heard before said, very close to the microphone, "Shh. Your mother is listening."',
        'She was on the stairs before she understood she was running. The nursery door was open. It had been closed when she left it. She was certain of that, the way she was certain of her own name.',
        'Inside, the nightlight glowed amber. Leo lay asleep on his back, fists curled, perfectly still. And the rocking chair in the corner was moving, gently, as if someone had only just stood up.',
      ],
    ),
  },
];
